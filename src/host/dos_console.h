// Where DOS string output (INT 21h function 09h) goes.
#pragma once

#include <string_view>

namespace kolu::host {

class DosConsole {
 public:
  virtual ~DosConsole() = default;
  /// Writes Shift-JIS bytes at the DOS cursor; CR, LF and ESC sequences act as on the console.
  virtual void Write(std::string_view bytes) = 0;
};

}  // namespace kolu::host
