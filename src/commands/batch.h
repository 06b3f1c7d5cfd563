// Batch files, read here line by line as the command processor reads them, so that an
// installation's INSTALL.BAT runs its COPY, MD and LHA lines on the drives.
//
// Each line: "@" in front and blanks are taken away; %0 to %9 stand for the batch file and its
// words (SHIFT moves them), %% for %; ":" starts a label; REM is a remark; GOTO label jumps
// (labels match on their first 8 bytes, any case); IF [NOT] EXIST name, IF [NOT] a==b and
// IF [NOT] ERRORLEVEL n (no program leaves a level here: every level test is false) run the
// rest of the line when they hold; CALL runs another batch file and comes back; ECHO OFF and
// ON change nothing (lines are never shown), PAUSE does not wait. Every other line runs as EXEC
// would run it; a line naming another batch file without CALL ends this one, as on DOS.
#pragma once

#include <string>
#include <vector>

#include "commands/program_context.h"

namespace kolu::commands {

/// Batch files may call one another this deep; a run that loops stops after kBatchLineLimit lines.
inline constexpr int kBatchDepthLimit = 8;
inline constexpr int kBatchLineLimit = 100000;

/// Runs the batch file (a full DOS path) with its words as %1 to %9. Gives back, one line each
/// in Shift-JIS, what it could not do (a missing label, a batch file too deep or looping).
/// Each line runs through `run`, as EXEC would run it.
std::vector<std::string> RunBatch(ProgramContext& context, const std::string& path,
                                  const std::vector<std::string>& words, CommandRun run);

}  // namespace kolu::commands
