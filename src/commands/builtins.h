// The command processor's own commands, built in: COPY, DEL/ERASE, MD/MKDIR, RD/RMDIR,
// REN/RENAME, TYPE, ECHO, CD/CHDIR, a bare drive letter, VER and CLS. They work on the drives
// only through the disk, so image drives serve as well as folders, and write their messages to
// the DOS console as the PC-98 command processor did (in Japanese, see messages.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/full_path.h"

namespace kolu::host {
class CurrentDrive;
class Disk;
class DosConsole;
}  // namespace kolu::host

namespace kolu::commands {

/// What a command works with.
struct Context {
  host::Disk& Disk;
  host::DosConsole& Console;
  /// The current drive and directories, which CD and a bare drive letter change for the rest of
  /// the run, as on DOS, where they belong to the system and not to the child that changed them.
  host::CurrentDrive& Current;
};

/// One call of a command: its name as written, its tail (what follows the name, as written) and
/// the tail's words.
struct Invocation {
  std::string_view Name;
  std::string_view Tail;
  std::vector<std::string> Words;
};

using Builtin = void (*)(Context& context, const Invocation& call);

/// The built-in command that `name` names (any case, no path), or nullptr. "D:" names the
/// change of the current drive.
Builtin FindBuiltin(std::string_view name);

/// Writes one line of a command to the DOS console, CR LF at its end.
void Say(Context& context, std::string_view line);

/// The DOS name a template makes of a name, as COPY and REN make it: in the name and in the
/// extension, "?" takes the byte at its place, "*" the rest of the part, anything else stands.
std::string ApplyNameTemplate(std::string_view name, std::string_view nameTemplate);

// The commands that move files (file_commands.cc).
void CopyCommand(Context& context, const Invocation& call);
void DelCommand(Context& context, const Invocation& call);
void RenCommand(Context& context, const Invocation& call);
void TypeCommand(Context& context, const Invocation& call);

/// The words of a command that are no switches.
std::vector<std::string> Operands(const std::vector<std::string>& words);

}  // namespace kolu::commands
