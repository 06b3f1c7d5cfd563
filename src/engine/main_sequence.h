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
/// returns how it ended. Two names are a script and its text file; one name ending in .BAT is a
/// batch file run by the built-in command processor; no names, when drives are given (bit n of
/// `givenDrives` for drive A + n), stand for the installation the drives hold
/// (engine/installations.h), and what runs is said first in the end's report.
run::ProgramEnd RunMainSequence(RunState& state, const std::vector<std::string>& args, uint32_t givenDrives = 0);

void ReadCommandLine(RunState& state, const std::vector<std::string>& args);
void ResetTables(RunState& state);

}  // namespace kolu::engine
