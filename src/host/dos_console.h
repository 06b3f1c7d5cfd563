// Where DOS string output (INT 21h function 09h) goes.
#pragma once

#include <cstdio>
#include <string_view>

#include "console/text_screen.h"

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

/// The emulated DOS console: writes into the text screen's planes at the DOS cursor (text, CR,
/// LF, scrolling at the bottom row, ESC "[2J"), and hands the same bytes to `mirror` when there
/// is one (standard output when it is no terminal).
class ScreenConsole : public DosConsole {
 public:
  explicit ScreenConsole(DosConsole* mirror = nullptr, console::TextScreen* screen = nullptr)
      : mirror_(mirror), screen_(screen) {}
  /// The screen the output goes to, once the run's state exists.
  void Attach(console::TextScreen* screen) { screen_ = screen; }
  void Write(std::string_view bytes) override;

 private:
  DosConsole* mirror_;
  console::TextScreen* screen_;
};

}  // namespace kolu::host
