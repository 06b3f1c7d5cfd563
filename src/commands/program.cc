#include "commands/program.h"

#include "commands/batch.h"
#include "commands/command_line.h"
#include "commands/lha_command.h"
#include "host/charset.h"
#include "host/command_runner.h"
#include "host/disk/disk.h"
#include "host/disk/dos_names.h"

namespace kolu::commands {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

CommandLine SplitProgram(std::string_view line) {
  size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  size_t end = start;
  while (end < line.size() && !IsBlank(line[end])) {
    end += host::IsSjisLead(static_cast<uint8_t>(line[end])) && end + 1 < line.size() ? 2 : 1;
  }
  end = std::min(end, line.size());
  return {std::string(line.substr(start, end - start)), std::string(line.substr(end))};
}

// "CD\GAME", "CD..", "MD\NEW", "ECHO." : the directory commands and ECHO end at a "\" or a "."
// without a blank after their name.
void SplitGluedName(CommandLine& command) {
  static constexpr std::string_view kGlued[] = {"CHDIR", "MKDIR", "RMDIR", "ECHO", "CD", "MD", "RD"};
  std::string upper = Upper(command.Program);
  for (std::string_view name : kGlued) {
    if (upper.size() > name.size() && upper.compare(0, name.size(), name) == 0 &&
        (upper[name.size()] == '\\' || upper[name.size()] == '.')) {
      command.Tail = (name == "ECHO" ? "" : " ") + command.Program.substr(name.size()) + command.Tail;
      command.Program.resize(name.size());
      return;
    }
  }
}

std::string HostText(std::string_view sjis) { return host::SjisToHostText(sjis); }

void Note(ProgramContext& context, const CommandLine& command, std::string what) {
  context.PassedOver.Note({context.Line, std::move(what), HostText(command.Program + command.Tail)});
}

// The host path of the file a program word names through the drives, or empty.
std::string HostFile(ProgramContext& context, const std::string& program) {
  std::string full = FullPath(context.Commands.Place, program);
  host::DosSearch search;
  if (!context.Commands.Disk.FindFirst(full, host::attribute::kAll & ~host::attribute::kDirectory, search))
    return {};
  return context.Commands.Disk.Resolve(full).value_or("");
}

bool IsDosProgram(std::string_view program) {
  std::string name = Upper(LastName(program));
  for (std::string_view extension : {".EXE", ".COM", ".BAT"})
    if (name.size() > extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
      return true;
  return false;
}

// The batch file a program word names on the drives: NAME.BAT as given, or NAME without an
// extension when NAME.BAT exists. Empty when there is none.
std::string BatchFile(ProgramContext& context, const std::string& program) {
  std::string name = Upper(LastName(program));
  std::string candidate = program;
  if (name.find('.') == std::string::npos) candidate += ".BAT";
  else if (name.size() < 4 || name.compare(name.size() - 4, 4, ".BAT") != 0) return {};
  std::string full = FullPath(context.Commands.Place, candidate);
  host::DosSearch search;
  if (!context.Commands.Disk.FindFirst(full, 0, search)) return {};
  return full;
}

int RunChild(ProgramContext& context, const std::string& program, std::vector<std::string> arguments) {
  if (context.BeforeChild) context.BeforeChild();
  return context.Runner.Run(program, arguments);
}

}  // namespace

CommandLine MakeCommandLine(std::string_view program, std::string_view parameters) {
  std::string line = DropPartialCharacter(program) + " " + DropPartialCharacter(parameters);
  return ReadCommandLine(CutText(line, kCommandLimit));
}

CommandLine ReadCommandLine(std::string_view line) {
  CommandLine command = SplitProgram(line);
  std::string name = Upper(LastName(command.Program));
  if (name == "COMMAND" || name == "COMMAND.COM") {
    CommandLine rest = SplitProgram(command.Tail);
    if (Upper(rest.Program) == "/C") command = SplitProgram(rest.Tail);
    else if (Upper(rest.Program).compare(0, 2, "/C") == 0) command = SplitProgram(rest.Program.substr(2) + rest.Tail);
  }
  SplitGluedName(command);
  return command;
}

void RunProgram(ProgramContext& context, const CommandLine& command) {
  if (command.Program.empty()) return;
  const std::vector<std::string> words = SplitCommandTail(command.Tail);
  const Invocation call{command.Program, command.Tail, words};
  if (Builtin builtin = FindBuiltin(command.Program)) return builtin(context.Commands, call);
  if (IsLhaProgram(command.Program)) {
    for (const std::string& problem : LhaCommand(context.Commands, call)) Note(context, command, HostText(problem));
    return;
  }
  if (std::string batch = BatchFile(context, command.Program); !batch.empty()) {
    for (const std::string& problem : RunBatch(context, batch, words)) Note(context, command, HostText(problem));
    return;
  }
  std::vector<std::string> hostWords;
  for (const std::string& word : words) hostWords.push_back(HostText(word));
  // A program named with a drive or a folder is looked for on the drives; a bare name on PATH.
  const bool bare = host::DirectoryPart(command.Program).empty();
  const std::string onDrive = bare ? std::string() : HostFile(context, command.Program);
  const std::string executable = host::FindExecutable(bare ? HostText(command.Program) : onDrive);
  if (!executable.empty()) {
    if (RunChild(context, executable, hostWords) < 0) Note(context, command, "the program could not be started");
    return;
  }
  const std::string shell = context.Runner.Shell();
  if (!shell.empty()) {
    std::string found = onDrive.empty() && bare ? HostFile(context, command.Program) : onDrive;
    hostWords.insert(hostWords.begin(), found.empty() ? HostText(command.Program) : found);
    if (RunChild(context, shell, hostWords) < 0) Note(context, command, "KOLU_SHELL could not be started: " + shell);
    return;
  }
  Note(context, command,
       IsDosProgram(command.Program) ? "a DOS program cannot run here (set KOLU_SHELL to run it)"
       : !onDrive.empty()            ? "the program's file is not executable"
                                     : "program not found");
}

}  // namespace kolu::commands
