// The DOS consoles of a run: the emulated console on the text screen, and standard output in
// UTF-8 when it is no terminal.
#pragma once

#include <cstdio>
#include <string_view>

#include "host/dos_console.h"
#include "run/screen_planes.h"

namespace kolu::host {

/// Writes DOS output to a stream in UTF-8: CR LF becomes one line end, and the sequences that
/// only act on a screen (ESC "[2J" and the like) are left out.
/// A write that fails is passed over, as DOS output reports nothing, and remembered: the first
/// failure's error number stays for the end of the run.
class Utf8StreamConsole : public DosConsole {
 public:
  /// `closed`: the stream's descriptor was closed when the program started, so every write
  /// to it is lost (the stream itself then writes into nothing).
  explicit Utf8StreamConsole(std::FILE* stream, bool closed = false) : stream_(stream), closed_(closed) {}
  void Write(std::string_view bytes) override;
  /// The error number of the first write that failed, or 0.
  int WriteError() const { return error_; }

 private:
  std::FILE* stream_;
  bool closed_;
  int error_ = 0;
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
