// The terminal session as the rest of the program sees it: the keyboard reads keys from its
// input, and a child program gets the terminal in its normal mode while it runs.
#pragma once

namespace kolu::host {

class TerminalControl {
 public:
  virtual ~TerminalControl() = default;
  /// The terminal's input descriptor, already in raw mode (no echo, no line editing, Ctrl-C
  /// still interrupts; read() never blocks, so wait with poll()), or -1 when standard input
  /// is no terminal.
  virtual int InputFd() const = 0;
  /// Gives the terminal back in its normal mode (for a child program), the cursor shown below
  /// the screen.
  virtual void Suspend() = 0;
  /// Raw mode again after Suspend; the next present repaints the whole screen.
  virtual void Resume() = 0;
};

}  // namespace kolu::host
