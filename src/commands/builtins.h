// The command processor's own commands, built in: COPY, DEL/ERASE, MD/MKDIR, RD/RMDIR,
// REN/RENAME, TYPE, ECHO, CD/CHDIR, a bare drive letter, VER, CLS, PAUSE, SET and the commands
// installers call next (dos_tools.cc): XCOPY, ATTRIB, DELTREE, MORE, FIND, SORT, LABEL, VOL,
// DATE, TIME and CHOICE. They work on the drives only through the disk, so image drives serve
// as well as folders, and write their messages to the DOS console as the PC-98 command
// processor did (in Japanese, see messages.h).
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/full_path.h"

namespace kolu::host {
class CurrentDrive;
class Disk;
class DosConsole;
}  // namespace kolu::host

namespace kolu::commands {

/// Batch files run at most this many lines for one EXEC, over every CALL, so that a GOTO loop
/// ends.
inline constexpr uint64_t kBatchLineLimit = 100000;

/// What the commands of one EXEC share, as one command processor holds it for its commands.
struct Session {
  /// Waits for a key and gives its byte (a special key gives FFh). A key that cannot come ends
  /// the program, as the script's own waits do. Null: no key is read and nothing waits.
  std::function<uint8_t()> ReadKey;
  /// Waits at most `seconds` for a key: its byte, or 0 when the time ran out (also when no key
  /// can come any more). Null: the time runs out at once.
  std::function<uint8_t(int seconds)> ReadKeyWithin;
  /// The time now, for DATE and TIME; the host's clock when null.
  std::function<std::time_t()> Now;
  /// The level IF ERRORLEVEL tests: what the last command that sets one left.
  int ErrorLevel = 0;
  /// ECHO ON: each batch line is shown before it runs.
  bool Echo = true;
  /// The variables SET made (names upper-cased), in the order they were first set.
  std::vector<std::pair<std::string, std::string>> Variables;
  /// The batch lines this EXEC may still run.
  uint64_t BatchLinesLeft = kBatchLineLimit;
  /// The batch line budget ran out (said once in the report).
  bool BatchLinesSpent = false;
};

/// What a command works with.
struct Context {
  host::Disk& Disk;
  host::DosConsole& Console;
  /// The current drive and directories, which CD and a bare drive letter change for the rest of
  /// the run, as on DOS, where they belong to the system and not to the child that changed them.
  host::CurrentDrive& Current;
  Session& Shared;
};

/// One call of a command: its name as written, its tail (what follows the name, as written) and
/// the tail's words.
struct Invocation {
  std::string_view Name;
  std::string_view Tail;
  std::vector<std::string> Words;
  /// The file "<name" gave the command as its input (a full DOS path), or empty.
  std::string Input;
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

// The commands installers call next (dos_tools.cc).
void XcopyCommand(Context& context, const Invocation& call);
void AttribCommand(Context& context, const Invocation& call);
void DeltreeCommand(Context& context, const Invocation& call);
void MoreCommand(Context& context, const Invocation& call);
void FindCommand(Context& context, const Invocation& call);
void SortCommand(Context& context, const Invocation& call);
void LabelCommand(Context& context, const Invocation& call);
void VolCommand(Context& context, const Invocation& call);
void DateCommand(Context& context, const Invocation& call);
void TimeCommand(Context& context, const Invocation& call);
void ChoiceCommand(Context& context, const Invocation& call);
void PauseCommand(Context& context, const Invocation& call);
void SetCommand(Context& context, const Invocation& call);

/// The value SET gave the variable (any case), or null when it has none.
const std::string* SetVariable(const Session& session, std::string_view name);

/// Reads a key through the session; 0 when no key can be read.
uint8_t ReadKeyOf(Context& context);

/// The words of a command that are no switches.
std::vector<std::string> Operands(const std::vector<std::string>& words);

}  // namespace kolu::commands
