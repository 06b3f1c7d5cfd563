// A run of an installation script, the tool that `kolu SCRIPT TEXT` is.
#pragma once

#include "tools/options.h"

namespace kolu::startup {

/// Runs the installation the configuration names and returns the program's exit code.
int RunInstallation(const tools::Configuration& options);

}  // namespace kolu::startup
