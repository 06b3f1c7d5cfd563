// What EXEC and the batch files it runs work with: the drives and the console of the built-in
// commands, the host's command runner, the run report.
#pragma once

#include <cstdint>
#include <functional>

#include "commands/builtins.h"
#include "commands/command_line.h"

namespace kolu::host {
class CommandRunner;
class RunReport;
}  // namespace kolu::host

namespace kolu::commands {

struct ProgramContext {
  Context Commands;
  host::CommandRunner& Runner;
  /// What EXEC could not run or do goes into the run report.
  host::RunReport& Report;
  uint32_t Line = 0;
  /// Called before a child takes the terminal.
  std::function<void()> BeforeChild;
  /// How many batch files are running, one inside the other.
  int BatchDepth = 0;
};

/// Runs one command line as EXEC runs it (RunProgram): how a batch file runs its lines.
using CommandRun = void (*)(ProgramContext& context, const CommandLine& command);

}  // namespace kolu::commands
