// Stand-ins for the host services a run is not given, so that no part of the program has to ask
// whether a service is there: a run without a disk finds no file, one without a console writes
// into nothing, one without a command runner runs nothing, one without keys waits in vain.
#pragma once

#include <optional>

#include "host/clock_source.h"
#include "host/command_runner.h"
#include "host/disk/current_drive.h"
#include "host/disk/disk_set.h"
#include "host/disk/no_disk.h"
#include "host/dos_console.h"
#include "host/environment.h"
#include "host/host_services.h"
#include "host/key_source.h"
#include "host/renderer.h"
#include "host/terminal_control.h"

namespace kolu::host {

/// A console whose output goes nowhere.
class DiscardingConsole : public DosConsole {
 public:
  void Write(std::string_view) override {}
};

/// A command runner that starts nothing: every command fails to start.
class RefusingRunner : public CommandRunner {
 public:
  int Run(const std::string&, const std::vector<std::string>&) override { return -1; }
};

/// Keys of a run that was given no key source: none ever comes. A wait with a deadline lets
/// the run's clock reach it.
class NoKeys : public KeySource {
 public:
  explicit NoKeys(ClockSource& clock) : clock_(&clock) {}
  void UseClock(ClockSource& clock) { clock_ = &clock; }
  std::optional<KeyPress> TakeKey() override { return std::nullopt; }
  KeyWait WaitForKey(uint64_t deadline) override {
    if (deadline == kNoDeadline) return KeyWait::kNoMoreKeys;
    clock_->SleepUntil(deadline);
    return KeyWait::kDeadline;
  }
  void DiscardTypedAhead() override {}
  KeyEnd EndReason() const override { return KeyEnd::kInputEnded; }

 private:
  ClockSource* clock_;
};

/// A screen that is shown nowhere.
class NoRenderer : public Renderer {
 public:
  void Present(const console::TextScreen&) override {}
};

/// No terminal: no input to read, nothing to hand over to a child.
class NoTerminal : public TerminalControl {
 public:
  int InputFd() const override { return -1; }
  void Suspend() override {}
  void Resume() override {}
};

/// The stand-ins of one run. The clock stands still until the run waits on it, so each run
/// has its own.
class StandInServices {
 public:
  StandInServices() = default;
  StandInServices(const StandInServices&) = delete;
  StandInServices& operator=(const StandInServices&) = delete;

  /// `given` with every service it leaves out replaced by its stand-in.
  HostServices Fill(HostServices given);

 private:
  NoDisk disk_;
  CurrentDrive current_;
  DiscardingConsole console_;
  RefusingRunner runner_;
  VirtualClock clock_;
  NoKeys keys_{clock_};
  FixedEnvironment environment_{{}};
  NoRenderer renderer_;
  NoTerminal terminal_;
  DiskSets sets_;
};

}  // namespace kolu::host
