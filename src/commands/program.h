// What EXEC runs, chosen in this order: a command of the command processor (also behind
// "COMMAND.COM /C"), the LZH archiver, a batch file on the drives (read line by line here), an
// installation script named after a program that is not here (the installer's own line), a
// Linux executable, the KOLU_SHELL program, and otherwise nothing: the program is noted as
// reported.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/builtins.h"

namespace kolu::host {
class CommandRunner;
class RunReport;
}  // namespace kolu::host

namespace kolu::commands {

/// The command tail EXEC builds holds at most this many bytes ("/c " + 123 = 126).
inline constexpr size_t kCommandLimit = 123;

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
  /// The installer's own line: runs the installation script the command's first word names,
  /// with the next word as its text file, in this run. False when the words name no script, so
  /// that the command goes on to be run as a program. Null: no script is looked for.
  std::function<bool(const std::string& script, const std::string& textFile)> RunInstallation;
};

/// The program word and the tail of a command line (Shift-JIS): the first word after leading
/// blanks, and the rest from the blank after it.
struct CommandLine {
  std::string Program;
  std::string Tail;
};

/// Builds EXEC's command line: program + " " + parameters cut to kCommandLimit bytes, no cut
/// splitting a double-byte character; "COMMAND.COM /C" in front is taken away.
CommandLine MakeCommandLine(std::string_view program, std::string_view parameters);

/// Reads one command line as the command processor does: the first word is the program,
/// "COMMAND.COM /C" in front is taken away, "CD..", "CD\\X" and "ECHO." are parted after the name.
CommandLine ReadCommandLine(std::string_view line);

/// Runs what the command line names, in the order of this file's header.
void RunProgram(ProgramContext& context, const CommandLine& command);

}  // namespace kolu::commands
