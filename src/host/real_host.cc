#include "host/real_host.h"

#include <csignal>
#include <cstdio>

#include "host/command_runner.h"
#include "host/dos_console.h"
#include "host/posix_disk.h"

namespace kolu::host {

struct RealHost::Parts {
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
  services_.Console = &parts_->Console;
}

RealHost::~RealHost() = default;

}  // namespace kolu::host
