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

  /// The strings of an ANSI (xterm-like) terminal.
  static TerminalCaps Ansi();
  /// The strings terminfo gives for $TERM on the terminal `fd`; false when there is no entry or
  /// the terminal cannot place its cursor.
  static bool FromTerminfo(int fd, TerminalCaps& caps);

  std::string MoveTo(int row, int column) const;
  std::string MoveToColumn(int column) const;
  std::string SetForeground(int ansiColor) const;
};

}  // namespace kolu::host
