/*
 * Gathers a terminal's control strings, either fixed ANSI ones or those of the terminfo entry, and
 * fills in their parameters on request. FromTerminfo must load the entry with setupterm before any
 * capability is looked up. A missing capability becomes an empty string, and formatting an empty
 * string gives empty output, so callers need no separate test.
 */
#include "host/terminal_caps.h"

// ncurses' terminfo layer; its header defines many short macros, so it stays in this file.
#include <curses.h>
#include <term.h>

namespace kolu::host {
namespace {

std::string Capability(const char* name, const char* fallback) {
  const char* s = tigetstr(const_cast<char*>(name));
  // tigetstr returns null for an absent capability and -1 for a name that is no string capability;
  // both take the fallback.
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return fallback;
  return s;
}

std::string Format(const std::string& format, int a, int b = 0) {
  if (format.empty()) return {};
  // The result lies in a buffer ncurses reuses, so it is copied at once. A string with one
  // parameter ignores b.
  const char* s = tiparm(format.c_str(), a, b);
  return s != nullptr ? std::string(s) : std::string();
}

}  // namespace

TerminalCaps TerminalCaps::Ansi() {
  TerminalCaps caps;
  caps.Clear = "\x1b[H\x1b[2J";
  caps.Sgr0 = "\x1b[m";
  caps.Reverse = "\x1b[7m";
  caps.Underline = "\x1b[4m";
  caps.Blink = "\x1b[5m";
  caps.CursorHide = "\x1b[?25l";
  caps.CursorShow = "\x1b[?25h";
  caps.WrapOff = "\x1b[?7l";
  caps.WrapOn = "\x1b[?7h";
  // %i adds one to both parameters, since callers count from 0 and ANSI from 1: MoveTo(4, 9) gives
  // ESC[5;10H.
  caps.CursorAddress = "\x1b[%i%p1%d;%p2%dH";
  caps.ColumnAddress = "\x1b[%i%p1%dG";
  caps.Foreground = "\x1b[3%p1%dm";
  return caps;
}

bool TerminalCaps::FromTerminfo(int fd, TerminalCaps& caps) {
  int error = 0;
  // A null name makes setupterm read TERM. Passing &error makes it return on failure; with null
  // there it would print a message and exit the program.
  if (setupterm(nullptr, fd, &error) != OK) return false;
  caps.CursorAddress = Capability("cup", "");
  // From here on a false return leaves caps partly filled, so the caller must not use it.
  if (caps.CursorAddress.empty()) return false;
  // Terminals of the ANSI family all know DEC auto-wrap mode, even where terminfo leaves it out.
  const bool ansi = caps.CursorAddress.rfind("\x1b[", 0) == 0;
  // The ANSI fallback applies only when cup begins with ESC[; other terminals would show such
  // bytes as text.
  caps.Clear = Capability("clear", ansi ? "\x1b[H\x1b[2J" : "");
  caps.Sgr0 = Capability("sgr0", ansi ? "\x1b[m" : "");
  caps.Reverse = Capability("rev", "");
  caps.Underline = Capability("smul", "");
  caps.Blink = Capability("blink", "");
  caps.CursorHide = Capability("civis", "");
  caps.CursorShow = Capability("cnorm", "");
  caps.WrapOff = Capability("rmam", ansi ? "\x1b[?7l" : "");
  caps.WrapOn = Capability("smam", ansi ? "\x1b[?7h" : "");
  caps.ColumnAddress = Capability("hpa", "");
  // tigetnum gives a negative number when colors is absent, so that case also ends without a
  // colour string.
  caps.Foreground = tigetnum(const_cast<char*>("colors")) >= 8 ? Capability("setaf", "") : "";
  // A terminal that cannot clear its screen is refused too, though the other strings are already
  // set.
  return !caps.Clear.empty();
}

std::string TerminalCaps::MoveTo(int row, int column) const { return Format(CursorAddress, row, column); }

std::string TerminalCaps::MoveToColumn(int column) const { return Format(ColumnAddress, column); }

std::string TerminalCaps::SetForeground(int ansiColor) const { return Format(Foreground, ansiColor); }

}  // namespace kolu::host
