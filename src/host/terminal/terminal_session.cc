#include "host/terminal/terminal_session.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/signals/ending_signals.h"

namespace kolu::host {
namespace {

// What the signal handlers need to leave the terminal as it was found. Signal handlers may
// only touch plain data, so the session keeps it here: the bytes that end the drawing (kept
// twice, so that a handler never sees half of a new copy) and the two terminal modes.
struct Handover {
  volatile sig_atomic_t Active = 0;  // raw mode and drawing in force
  int InputFd = -1;
  int OutputFd = -1;
  termios Saved{};
  termios Raw{};
  // What the way out writes: the program's screen put back over the chooser of disks, when it
  // shows, and the terminal's normal mode.
  char Leave[2][8192]{};
  volatile sig_atomic_t LeaveLength[2] = {0, 0};
  volatile sig_atomic_t LeaveCopy = 0;
};

Handover handover;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;
bool taken = false;

struct sigaction oldStop, oldResize;

void WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

// Async-signal-safe: the end of the drawing, then the terminal's own mode.
void LeaveTerminal() {
  if (!handover.Active) return;
  handover.Active = 0;
  const int copy = handover.LeaveCopy;
  if (handover.OutputFd >= 0) WriteAll(handover.OutputFd, handover.Leave[copy], handover.LeaveLength[copy]);
  if (handover.InputFd >= 0) tcsetattr(handover.InputFd, TCSADRAIN, &handover.Saved);
}

void EnterTerminal() {
  if (handover.InputFd >= 0) tcsetattr(handover.InputFd, TCSADRAIN, &handover.Raw);
  handover.Active = 1;
}

// Ctrl-Z: the terminal goes back to the shell while the program is stopped, and comes back in
// raw mode with a full repaint when it continues.
void OnStop(int) {
  const int savedErrno = errno;
  const bool wasActive = handover.Active;
  LeaveTerminal();
  struct sigaction standard {
  }, mine{};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(SIGTSTP, &standard, &mine);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  sigaction(SIGTSTP, &mine, nullptr);
  if (wasActive) {
    EnterTerminal();
    continued = 1;
  }
  errno = savedErrno;
}

void OnResize(int) { resized = 1; }

void AtExit() { LeaveTerminal(); }

void TerminalSize(int fd, int& rows, int& columns) {
  winsize size{};
  rows = console::kScreenRows;
  columns = console::kScreenColumns;
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    columns = size.ws_col;
  }
}

void InstallHandlers() {
  // A signal that ends the program gives the terminal back on its way out.
  SetTerminalLeave(LeaveTerminal);
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnStop;
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, &oldStop);
  // SA_RESTART keeps other blocking calls going; poll() still returns EINTR, so a key wait
  // can present the screen again at once.
  action.sa_handler = OnResize;
  sigaction(SIGWINCH, &action, &oldResize);
}

void RemoveHandlers() {
  SetTerminalLeave(nullptr);
  sigaction(SIGTSTP, &oldStop, nullptr);
  sigaction(SIGWINCH, &oldResize, nullptr);
}

}  // namespace

TerminalSession::TerminalSession(const std::string& term, bool noColor) {
  if (taken) return;
  const bool input = isatty(STDIN_FILENO) == 1;
  const bool output = isatty(STDOUT_FILENO) == 1;
  if (!input && !output) return;
  if (output) {
    TerminalCaps caps;
    std::string why;
    if (!TerminalCaps::FromTerminfo(STDOUT_FILENO, caps, &why, term.c_str())) {
      // A terminal the screen cannot be drawn on is refused before anything reaches it; the
      // run goes on only without a terminal on standard output.
      refusal_ = "kolu: " + why +
                 "; the installer's screen cannot be drawn (set TERM to this terminal's type, "
                 "or redirect standard output to run without a screen)";
      return;
    }
    // NO_COLOR: no colours; reverse, underline and blink stay, so the bar and the line
    // editor's cursor stay visible.
    if (noColor) caps.Foreground.clear();
    int rows, columns;
    TerminalSize(STDOUT_FILENO, rows, columns);
    renderer_.emplace(std::move(caps), rows, columns);
    outputFd_ = STDOUT_FILENO;
  }
  taken = inCharge_ = true;
  if (input && tcgetattr(STDIN_FILENO, &saved_) == 0) {
    raw_ = saved_;
    // No echo and no line editing; keys arrive as they are typed, Enter as CR. Ctrl-C and
    // Ctrl-Z keep their signals, and output keeps its line-end handling.
    raw_.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | BRKINT | INPCK | ISTRIP);
    raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
    raw_.c_cc[VMIN] = 0;
    raw_.c_cc[VTIME] = 0;
    inputFd_ = STDIN_FILENO;
  }
  handover.InputFd = inputFd_;
  handover.OutputFd = outputFd_;
  handover.Saved = saved_;
  handover.Raw = raw_;
  handover.LeaveLength[0] = 0;
  handover.LeaveLength[1] = 0;
  static bool atExitHooked = false;
  if (!atExitHooked) atExitHooked = std::atexit(AtExit) == 0;
  InstallHandlers();
  EnterTerminal();
}

TerminalSession::~TerminalSession() { Restore(); }

void TerminalSession::Restore() {
  if (!inCharge_) return;
  KeepLeaveBytes();
  LeaveTerminal();
  RemoveHandlers();
  inCharge_ = false;
  taken = false;
}

void TerminalSession::KeepLeaveBytes(std::string bytes) {
  // Bytes that do not fit are never cut (a sequence cut in two would be text on the terminal):
  // the plain way out is kept instead.
  if (bytes.size() > sizeof handover.Leave[0]) bytes.clear();
  if (bytes.empty() && renderer_) bytes = renderer_->Leave();
  const int copy = 1 - handover.LeaveCopy;
  const size_t length = std::min(bytes.size(), sizeof handover.Leave[copy]);
  std::memcpy(handover.Leave[copy], bytes.data(), length);
  handover.LeaveLength[copy] = static_cast<sig_atomic_t>(length);
  handover.LeaveCopy = copy;
}

void TerminalSession::Suspend() {
  if (!inCharge_ || suspended_) return;
  KeepLeaveBytes();
  LeaveTerminal();
  if (renderer_) renderer_->Invalidate(true);
  KeepLeaveBytes();
  suspended_ = true;
}

void TerminalSession::Resume() {
  if (!inCharge_ || !suspended_) return;
  suspended_ = false;
  EnterTerminal();
}

void TerminalSession::TakeTerminalChanges() {
  if (resized) {
    resized = 0;
    int rows, columns;
    TerminalSize(outputFd_, rows, columns);
    renderer_->Resize(rows, columns);
  }
  if (continued) {
    continued = 0;
    renderer_->Invalidate(true);
  }
}

void TerminalSession::Present(const console::TextScreen& screen) {
  if (!renderer_ || suspended_) return;
  TakeTerminalChanges();
  last_ = &screen;
  const std::string bytes = renderer_->Update(screen);
  WriteAll(outputFd_, bytes.data(), bytes.size());
  KeepLeaveBytes();
}

void TerminalSession::ShowOver(const std::function<void(console::TextScreen&)>& draw) {
  if (!renderer_ || suspended_ || last_ == nullptr) return;
  // A resize or a return from Ctrl-Z while the chooser shows draws it anew.
  TakeTerminalChanges();
  // A copy: the program's own planes never hold the chooser.
  console::TextScreen shown = *last_;
  draw(shown);
  const std::string bytes = renderer_->Update(shown);
  WriteAll(outputFd_, bytes.data(), bytes.size());
  // A signal that ends the run while the chooser shows puts the program's screen back first.
  CellRenderer after = *renderer_;
  std::string back = after.Update(*last_);
  KeepLeaveBytes(back + after.Leave());
}

void TerminalSession::ShowPlain() {
  if (last_ != nullptr) Present(*last_);
}

}  // namespace kolu::host
