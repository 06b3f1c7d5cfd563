// The host of a fuzzed run: the disk given, an empty environment, the keys and virtual clock of a
// key script (no keys when it does not read), a screen console, and the run's state over them.
#pragma once

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "host/environment.h"
#include "host/keys/key_script.h"
#include "host/terminal/dos_consoles.h"
#include "test/test_support.h"

class FuzzHost {
 public:
  FuzzHost(kolu::host::Disk& disk, std::string_view keys) : keys_(KeysOf(keys)) {
    services_.Console = &console_;
    services_.Disk = &disk;
    services_.Environment = &environment_;
    keys_.Attach(services_);
    state_ = kolu::test::NewRunState(services_);
    console_.Attach(&state_->Screen);
  }
  FuzzHost(const FuzzHost&) = delete;
  FuzzHost& operator=(const FuzzHost&) = delete;

  kolu::RunState& State() { return *state_; }

 private:
  static std::vector<kolu::host::ScriptedKey> KeysOf(std::string_view keys) {
    kolu::host::KeyScript parsed = kolu::host::ParseKeyScript(keys);
    return parsed.Error.empty() ? std::move(parsed.Keys) : std::vector<kolu::host::ScriptedKey>();
  }

  kolu::host::FixedEnvironment environment_{{}};
  kolu::host::ScriptedKeys keys_;
  kolu::host::ScreenConsole console_;
  kolu::HostServices services_;
  std::unique_ptr<kolu::RunState> state_;
};
