#include "host/terminal/terminal_caps.h"

#include <cstdlib>

// ncurses' terminfo layer; its header defines many short macros, so it stays in this file.
#include <curses.h>
#include <term.h>

namespace kolu::host {
namespace {

// tputs hands its output to a function of one character; it collects here.
std::string* padded = nullptr;

int CollectPadded(int c) {
  padded->push_back(static_cast<char>(c));
  return c;
}

// The string as the terminal must get it: terminfo's padding ("$<5>") becomes the delay or
// the pad characters this terminal needs, or nothing, and never reaches the screen as text.
std::string Padded(const std::string& s) {
  if (s.empty()) return s;
  std::string out;
  padded = &out;
  tputs(s.c_str(), 1, CollectPadded);
  padded = nullptr;
  return out;
}

std::string Capability(const char* name, const char* fallback) {
  const char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return fallback;
  return Padded(s);
}

// A parameter string is padded after its parameters are filled in, since they may move the
// padding's place.
std::string RawCapability(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

std::string Format(const std::string& format, bool terminfo, int a, int b = 0) {
  if (format.empty()) return {};
  const char* s = tiparm(format.c_str(), a, b);
  if (s == nullptr) return {};
  return terminfo ? Padded(s) : std::string(s);
}

}  // namespace

TerminalCaps TerminalCaps::AnsiCaps() {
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
  caps.CursorAddress = "\x1b[%i%p1%d;%p2%dH";
  caps.ColumnAddress = "\x1b[%i%p1%dG";
  caps.Foreground = "\x1b[3%p1%dm";
  caps.Ansi = true;
  return caps;
}

bool TerminalCaps::FromTerminfo(int fd, TerminalCaps& caps, std::string* why, const char* term) {
  const char* name = term;
  auto refuse = [why](std::string reason) {
    if (why != nullptr) *why = std::move(reason);
    return false;
  };
  if (name == nullptr || *name == '\0') return refuse("TERM is not set");
  int error = 0;
  if (setupterm(const_cast<char*>(name), fd, &error) != OK)
    return refuse("terminfo has no entry for TERM=" + std::string(name));
  caps = TerminalCaps{};
  caps.Terminfo = true;
  caps.CursorAddress = RawCapability("cup");
  if (caps.CursorAddress.empty()) return refuse("the terminal TERM=" + std::string(name) + " cannot place its cursor");
  // Terminals of the ANSI family all know DEC auto-wrap mode, even where terminfo leaves it out.
  caps.Ansi = caps.CursorAddress.rfind("\x1b[", 0) == 0;
  const bool ansi = caps.Ansi;
  caps.Clear = Capability("clear", ansi ? "\x1b[H\x1b[2J" : "");
  caps.Sgr0 = Capability("sgr0", ansi ? "\x1b[m" : "");
  caps.Reverse = Capability("rev", "");
  caps.Underline = Capability("smul", "");
  caps.Blink = Capability("blink", "");
  caps.CursorHide = Capability("civis", "");
  caps.CursorShow = Capability("cnorm", "");
  caps.WrapOff = Capability("rmam", ansi ? "\x1b[?7l" : "");
  caps.WrapOn = Capability("smam", ansi ? "\x1b[?7h" : "");
  caps.ColumnAddress = RawCapability("hpa");
  caps.Foreground = tigetnum(const_cast<char*>("colors")) >= 8 ? RawCapability("setaf") : "";
  if (caps.Clear.empty()) return refuse("the terminal TERM=" + std::string(name) + " cannot clear its screen");
  return true;
}

std::string TerminalCaps::MoveTo(int row, int column) const { return Format(CursorAddress, Terminfo, row, column); }

std::string TerminalCaps::MoveToColumn(int column) const { return Format(ColumnAddress, Terminfo, column); }

std::string TerminalCaps::SetForeground(int ansiColor) const { return Format(Foreground, Terminfo, ansiColor); }

std::string TerminalCaps::RequestSize(int height, int width) const {
  if (!Ansi) return {};
  return "\x1b[8;" + std::to_string(height) + ";" + std::to_string(width) + "t";
}

}  // namespace kolu::host
