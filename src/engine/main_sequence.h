// The main sequence of a run: command line, table reset, the two passes, the statement loop.
#pragma once

#include <string>
#include <vector>

#include "run/program_end.h"
#include "run/run_state.h"

namespace kolu::engine {

/// The banner line written before the usage line.
inline constexpr std::string_view kBanner = "kolu version " KOLU_VERSION " - PC-9801 installation script interpreter";

/// Runs the whole program over the command-line arguments (without the program name) and
/// returns how it ended.
run::ProgramEnd RunMainSequence(RunState& state, const std::vector<std::string>& args);

void ReadCommandLine(RunState& state, const std::vector<std::string>& args);
void ResetTables(RunState& state);

}  // namespace kolu::engine
