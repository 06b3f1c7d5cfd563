// Where DOS string output (INT 21h function 09h) goes.
#pragma once

#include <cstdio>
#include <string_view>

namespace kolu::host {

class DosConsole {
 public:
  virtual ~DosConsole() = default;
  /// Writes Shift-JIS bytes at the DOS cursor; CR, LF and ESC sequences act as on the console.
  virtual void Write(std::string_view bytes) = 0;
};

/// Writes DOS output to a stream in UTF-8: CR LF becomes one line end, and the sequences that
/// only act on a screen (ESC "[2J" and the like) are left out.
class Utf8StreamConsole : public DosConsole {
 public:
  explicit Utf8StreamConsole(std::FILE* stream) : stream_(stream) {}
  void Write(std::string_view bytes) override;

 private:
  std::FILE* stream_;
};

}  // namespace kolu::host
