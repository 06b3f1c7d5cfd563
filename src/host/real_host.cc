#include "host/real_host.h"

#include <csignal>
#include <cstdio>

#include "host/command_runner.h"
#include "host/dos_console.h"
#include "host/posix_disk.h"
#include "host/terminal_session.h"

namespace kolu::host {

struct RealHost::Parts {
  // First in, last out: the terminal is given back after everything else is gone.
  TerminalSession Terminal;
  ScreenConsole ScreenOutput;
  Utf8StreamConsole Console{stdout};
  PosixDisk Disk{DriveFoldersFromEnvironment()};
  ShellRunner Runner{ShellFromEnvironment()};
};

RealHost::RealHost() : parts_(std::make_unique<Parts>()) {
  // A file-size limit stands for a full disk: a write then takes fewer bytes, as DOS reports
  // it, instead of the signal ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  services_.Disk = &parts_->Disk;
  services_.Runner = &parts_->Runner;
  // DOS output goes onto the text screen. Where the screen is not drawn (standard output is
  // no terminal, or one that terminfo cannot drive) the same text also goes to standard output.
  parts_->ScreenOutput = ScreenConsole(parts_->Terminal.Draws() ? nullptr : &parts_->Console);
  services_.Console = &parts_->ScreenOutput;
  services_.Terminal = &parts_->Terminal;
  if (parts_->Terminal.Draws()) services_.Renderer = &parts_->Terminal;
}

RealHost::~RealHost() = default;

void RealHost::AttachScreen(console::TextScreen& screen) { parts_->ScreenOutput.Attach(&screen); }

}  // namespace kolu::host
