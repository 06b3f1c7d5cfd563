#include "host/real_host.h"

#include <cstdio>

#include "host/dos_console.h"

namespace kolu::host {

struct RealHost::Parts {
  Utf8StreamConsole Console{stdout};
};

RealHost::RealHost() : parts_(std::make_unique<Parts>()) {
  services_.Console = &parts_->Console;
}

RealHost::~RealHost() = default;

}  // namespace kolu::host
