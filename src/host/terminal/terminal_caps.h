// The control strings the renderer sends, taken from terminfo for the user's terminal.
#pragma once

#include <string>

namespace kolu::host {

struct TerminalCaps {
  std::string Clear;  // home the cursor and erase the display
  std::string Sgr0, Reverse, Underline, Blink;
  std::string CursorHide, CursorShow;
  std::string WrapOff, WrapOn;
  /// terminfo parameter strings: cup (row, column), hpa (column; may be empty), setaf (colour;
  /// empty on a terminal without colours).
  std::string CursorAddress, ColumnAddress, Foreground;
  /// True for the ANSI (xterm-like) family, which takes the window operation that asks for a
  /// size.
  bool Ansi = false;
  /// The strings came from terminfo: padding such as "$<5>" in them is worked out by tputs.
  bool Terminfo = false;

  /// The strings of an ANSI (xterm-like) terminal.
  static TerminalCaps AnsiCaps();
  /// The strings terminfo gives for `term` (the terminal's TERM; null or empty when it has
  /// none) on the terminal `fd`; false when there is no entry or the terminal cannot place its
  /// cursor, with the reason in `why`.
  static bool FromTerminfo(int fd, TerminalCaps& caps, std::string* why, const char* term);

  std::string MoveTo(int row, int column) const;
  std::string MoveToColumn(int column) const;
  std::string SetForeground(int ansiColor) const;
  /// The window operation that asks the terminal for `rows` x `columns` (empty where the
  /// terminal has none).
  std::string RequestSize(int rows, int columns) const;
};

}  // namespace kolu::host
