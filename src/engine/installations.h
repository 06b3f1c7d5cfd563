// Installations that start otherwise than from two names: from their batch file
// (`kolu A:\INSTALL.BAT`), from the installer's own line in a batch file or an EXEC (a program
// that is not here, whose words name an installation script, runs that script in the same run),
// and from no names at all (the drives are looked at for the one installation they hold).
#pragma once

#include <string>
#include <vector>

#include "run/run_state.h"

namespace kolu::engine {

/// Installation scripts run one inside the other at most this deep.
inline constexpr int kInstallationDepthLimit = 8;
/// A file reads as a script when its declaration sections and BEGIN come within this much.
inline constexpr size_t kScriptHeadBytes = 64 * 1024;

/// True when the file (a DOS path) reads as an installation script: before a line BEGIN only
/// blank lines, remarks (";"), the section words VAR and LABEL, declarations ("NAME:TYPE") in
/// VAR and label names in LABEL, and no NUL byte.
bool ReadsAsScript(host::Disk& disk, const std::string& path);

/// The name made whole on the current drive and directory.
std::string Whole(RunState& state, std::string_view name);
/// The text file a script named alone edits, as most installations of the period did.
inline constexpr std::string_view kDefaultTextFile = "C:\\CONFIG.SYS";

/// True for a single name that ends in ".BAT" (any case): `kolu A:\INSTALL.BAT`.
bool IsBatchName(const std::string& name);

/// Runs the batch file (a DOS path, or a name on the current drive) with the built-in command
/// processor; a file that is not there ends the program with exit code 66. When the current
/// drive is none of the drives given (bit n of `givenDrives` for drive A + n), the batch file's
/// drive becomes the current one, as the person types its name at that drive's prompt.
void RunBatchStart(RunState& state, const std::string& name, uint32_t givenDrives);

/// What no names at all stand for: the names to run (a script and its text file, or one batch
/// file), after a line for standard error that says what runs. Ends the program when the
/// drives hold no installation (66) or more than one that fits (64, with the candidates).
/// `givenDrives` has bit n set for each drive A + n given.
std::vector<std::string> FindInstallation(RunState& state, uint32_t givenDrives, std::string& said);

}  // namespace kolu::engine
