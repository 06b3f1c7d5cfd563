// The LZH archiver, built in: what EXEC runs for LHA, LHARC, LHA.EXE, LHARC.EXE, LHA.COM and
// LHARC.COM (any path). It extracts and lists archives over the disk, making each stored name
// the DOS name a DOS extraction makes.
//
//   LHA e|x|l|v|t [switches] archive[.LZH] [destination\ | drive:] [name patterns...]
//
// e extracts every member into the destination under its last name, x (or e with /x) also
// makes the stored folders; l lists the members' names, v their whole paths; t checks every
// member's CRC. The commands that make or change archives (a, u, m, d ...) are not built in. Switches are "/" or
// "-" and a letter, each with an optional value ("/m", "-x1", "/n2"); /x (not /x0) keeps the
// folders, /m and /n (not 0) leave out the line per member; the others (/c /a /p /w...) are
// accepted and change nothing here: an existing file is always replaced.
#pragma once

#include <string>
#include <vector>

#include "commands/builtins.h"

namespace kolu::commands {

/// True when the program (a DOS path or a bare name) is one of the archiver's names.
bool IsLhaProgram(std::string_view program);

/// Runs the archiver. The messages go to the DOS console; what could not be done (a member
/// refused, damaged or not written, an archive that is missing or broken) is also given back,
/// one line each in Shift-JIS, for the report after the run.
std::vector<std::string> LhaCommand(Context& context, const Invocation& call);

}  // namespace kolu::commands
