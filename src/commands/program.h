// What EXEC runs, chosen in this order: a command of the command processor (also behind
// "COMMAND.COM /C"), the LZH archiver, a batch file on the drives (read line by line here), a
// Linux executable, the KOLU_SHELL program, and otherwise nothing: the program is noted as
// reported.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_line.h"
#include "commands/program_context.h"

namespace kolu::commands {

/// Runs what the command line names, in the order of this file's header.
void RunProgram(ProgramContext& context, const CommandLine& command);

}  // namespace kolu::commands
