// Batch files, read here line by line as the command processor reads them, so that an
// installation's INSTALL.BAT runs its COPY, MD and LHA lines on the drives.
//
// The file is opened anew for each line and read from where the last line ended, as DOS does:
// a batch file that deletes itself stops at the end of the line that deleted it, and a file of
// any size takes no more memory than one line. Each line: "@" in front and blanks are taken
// away; with ECHO ON the line is shown first after the prompt; %0 to %9 stand for the batch
// file and its words (SHIFT moves them), %NAME% for the variable SET gave, %% for %; ":" starts
// a label; REM is a remark; GOTO label jumps (labels match on their first 8 bytes, any case);
// IF [NOT] EXIST name, IF [NOT] a==b and IF [NOT] ERRORLEVEL n (the level the last command
// left is n or more) run the rest of the line when they hold; CALL runs another batch file and
// comes back; ECHO ON and OFF switch the showing of lines. Every other line runs as EXEC would
// run it (PAUSE, SET and CHOICE among the built-in commands); a line naming another batch file
// without CALL ends this one, as on DOS.
#pragma once

#include <string>
#include <vector>

#include "commands/program_context.h"

namespace kolu::commands {

/// Batch files may call one another this deep; one EXEC runs at most kBatchLineLimit batch lines
/// over all of them (builtins.h).
inline constexpr int kBatchDepthLimit = 8;
/// A batch line keeps this many bytes; the rest of a longer line is passed over.
inline constexpr size_t kBatchLineBytes = 512;

/// Runs the batch file (a full DOS path) with its words as %1 to %9. Gives back, one line each
/// in Shift-JIS, what it could not do (a missing label, a batch file too deep or looping).
/// Each line runs through `run`, as EXEC would run it.
std::vector<std::string> RunBatch(ProgramContext& context, const std::string& path,
                                  const std::vector<std::string>& words, CommandRun run);

/// The lines of a batch file, read as RunBatch reads them (at most `limit` of them), for the
/// tools that look at batch files without running them.
std::vector<std::string> ReadBatchLines(host::Disk& disk, const std::string& path, size_t limit);

}  // namespace kolu::commands
