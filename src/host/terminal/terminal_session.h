// The terminal session of a run: raw mode on the terminal that standard input reads, the text
// screen drawn on the terminal that standard output writes to, and the terminal left as it was
// found on every way out: the end of the program, exit(), a signal that can be caught, Ctrl-Z.
#pragma once

#include <termios.h>

#include <optional>
#include <string>

#include "host/renderer.h"
#include "host/terminal/cell_renderer.h"
#include "host/terminal_control.h"

namespace kolu::host {

class TerminalSession final : public TerminalControl, public Renderer, public OverlaySurface {
 public:
  /// Takes standard input and standard output where they are terminals. Only one session is
  /// in charge at a time; a second one made while the first lives takes nothing. `term` is the
  /// terminal's type (TERM; empty when unset); `noColor`: the person asks for no colours.
  TerminalSession(const std::string& term, bool noColor);
  ~TerminalSession() override;
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  /// True when the screen is drawn on the terminal (standard output is one that terminfo knows).
  bool Draws() const { return renderer_.has_value(); }
  /// Why standard output, a terminal, cannot be drawn on (its TERM is unset, unknown or cannot
  /// place the cursor); empty when it can or is no terminal. Such a session takes nothing.
  const std::string& Refusal() const { return refusal_; }

  int InputFd() const override { return inputFd_; }
  void Suspend() override;
  void Resume() override;
  void Present(const console::TextScreen& screen) override;
  /// The chooser of disks over the screen last presented, on the terminal only.
  void ShowOver(const std::function<void(console::TextScreen&)>& draw) override;
  void ShowPlain() override;

 private:
  void Restore();
  /// Takes a resize of the terminal, or a return from Ctrl-Z, into the renderer.
  void TakeTerminalChanges();
  /// Keeps what the way out writes: `bytes`, or the renderer's plain way out when empty.
  void KeepLeaveBytes(std::string bytes = {});

  bool inCharge_ = false;
  bool suspended_ = false;
  int inputFd_ = -1;
  int outputFd_ = -1;
  termios saved_{};
  termios raw_{};
  std::optional<CellRenderer> renderer_;
  std::string refusal_;
  const console::TextScreen* last_ = nullptr;
};

}  // namespace kolu::host
