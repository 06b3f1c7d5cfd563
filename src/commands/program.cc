#include "commands/program.h"

#include "commands/batch.h"
#include "commands/command_line.h"
#include "commands/lha_command.h"
#include "commands/messages.h"
#include "host/command_runner.h"
#include "host/disk/disk.h"
#include "host/disk/dos_names.h"
#include "host/dos_console.h"
#include "host/run_report.h"
#include "host/text/charset.h"

namespace kolu::commands {
namespace {

std::string HostText(std::string_view sjis) { return host::SjisToHostText(sjis); }

// The command as the report shows it: UTF-8, without the blanks EXEC put at its end.
std::string Shown(const CommandLine& command) {
  std::string text = host::SjisShown(command.Program + command.Tail);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

void Report(ProgramContext& context, host::ReportKind kind, std::string text) {
  context.Report.Record(kind, context.Line, std::move(text));
}

// A program that did not start, and why.
void NotStarted(ProgramContext& context, const CommandLine& command, std::string_view why) {
  Report(context, host::ReportKind::kProgramNotStarted,
         "EXEC: " + Shown(command) + " not started (" + std::string(why) + ")");
}

// The file a program word names through the drives: whether there is one, and its host path
// (none on a disk image, whose files have no host path). A wildcard names no program.
struct ProgramFile {
  bool Exists = false;
  std::string HostPath;
};

ProgramFile FindProgramFile(ProgramContext& context, const std::string& program) {
  if (host::HasWildcard(program)) return {};
  std::string full = FullPath(context.Commands.Current, program);
  host::DosSearch search;
  if (!context.Commands.Disk.FindFirst(full, host::attribute::kAll & ~host::attribute::kDirectory, search)) return {};
  return {true, context.Commands.Disk.Resolve(full).value_or("")};
}

bool IsDosProgram(std::string_view program) {
  std::string name = Upper(LastName(program));
  for (std::string_view extension : {".EXE", ".COM", ".BAT"})
    if (name.size() > extension.size() &&
        name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
      return true;
  return false;
}

// The batch file a program word names on the drives: NAME.BAT as given, or NAME without an
// extension when NAME.BAT exists and neither NAME.COM nor NAME.EXE does. Empty when there is
// none.
std::string BatchFile(ProgramContext& context, const std::string& program) {
  if (host::HasWildcard(program)) return {};
  std::string name = Upper(LastName(program));
  std::string candidate = program;
  const bool bare = name.find('.') == std::string::npos;
  if (bare) candidate += ".BAT";
  else if (name.size() < 4 || name.compare(name.size() - 4, 4, ".BAT") != 0) return {};
  std::string full = FullPath(context.Commands.Current, candidate);
  host::DosSearch search;
  if (!context.Commands.Disk.FindFirst(full, 0, search)) return {};
  // As DOS looks: NAME.COM and NAME.EXE come before NAME.BAT.
  if (bare)
    for (const char* extension : {".COM", ".EXE"})
      if (FindProgramFile(context, program + extension).Exists) return {};
  return full;
}

// The output of a built-in command sent into a file instead of onto the console.
class FileConsole : public host::DosConsole {
 public:
  explicit FileConsole(host::DosFile& file) : file_(file) {}
  void Write(std::string_view bytes) override {
    if (failed_) return;
    host::IoResult put = file_.Write(bytes.data(), bytes.size());
    failed_ = !put.Ok() || static_cast<size_t>(put.Count) != bytes.size();
  }
  bool Failed() const { return failed_; }

 private:
  host::DosFile& file_;
  bool failed_ = false;
};

// Where `mark` first stands in the tail outside double quotes (never the second byte of a
// double-byte character); npos when it does not.
size_t FindOutsideQuotes(const std::string& tail, char mark) {
  bool quoted = false;
  for (size_t i = 0; i < tail.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(tail[i]);
    if (host::IsSjisLead(c)) {
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == static_cast<uint8_t>(mark) && !quoted) {
      return i;
    }
  }
  return std::string::npos;
}

// Takes the word after the `marks` bytes at `at` out of the tail: the file it names.
std::string TakeNamedFile(std::string& tail, size_t at, size_t marks) {
  CommandLine target = SplitProgram(std::string_view(tail).substr(at + marks));
  tail = tail.substr(0, at) + target.Tail;
  return target.Program;
}

// Takes a ">name" or ">>name" (outside double quotes) out of a built-in command's tail; the
// name is its word after the marks. Empty when there is none.
std::string TakeRedirection(std::string& tail, bool& append) {
  const size_t at = FindOutsideQuotes(tail, '>');
  if (at == std::string::npos) return {};
  append = at + 1 < tail.size() && tail[at + 1] == '>';
  return TakeNamedFile(tail, at, append ? 2 : 1);
}

// Takes a "<name" (outside double quotes) out of a built-in command's tail: the file the
// command reads instead of the keyboard. Empty when there is none.
std::string TakeInput(std::string& tail) {
  const size_t at = FindOutsideQuotes(tail, '<');
  return at == std::string::npos ? std::string() : TakeNamedFile(tail, at, 1);
}

// A built-in command; its output goes into a file when the tail redirects it (">" makes the
// file anew, ">>" adds to its end) and its input comes from one ("<"), as the command processor
// does for its own commands.
void RunBuiltin(ProgramContext& context, Builtin builtin, const CommandLine& command) {
  std::string tail = command.Tail;
  bool append = false;
  const std::string target = TakeRedirection(tail, append);
  const std::string input = TakeInput(tail);
  const std::vector<std::string> words = SplitCommandTail(tail);
  const Invocation call{command.Program, tail, words, input.empty() ? "" : FullPath(context.Commands.Current, input)};
  if (target.empty()) return builtin(context.Commands, call);
  const std::string full = FullPath(context.Commands.Current, target);
  host::OpenResult file = append ? context.Commands.Disk.Open(full, host::OpenMode::kReadWrite) : host::OpenResult{};
  if (file.File) file.File->Seek(0, host::SeekFrom::kEnd);
  else file = context.Commands.Disk.Create(full);
  if (!file.File) return Say(context.Commands, messages::kCannotCreate);
  FileConsole output(*file.File);
  Context redirected{context.Commands.Disk, output, context.Commands.Current, context.Commands.Shared};
  builtin(redirected, call);
  if (file.File->Close() != 0 || output.Failed()) Say(context.Commands, messages::kDiskFull);
}

// A child's exit status is the error level it leaves.
int RunChild(ProgramContext& context, const std::string& program, const std::vector<std::string>& arguments) {
  if (context.BeforeChild) context.BeforeChild();
  const int status = context.Runner.Run(program, arguments);
  if (status >= 0) context.Commands.Shared.ErrorLevel = status & 0xFF;
  return status;
}

// The installer's own line: a program that is not here, whose first word names an installation
// script (and the second its text file), runs that script.
bool RunsInstallation(ProgramContext& context, const std::vector<std::string>& words) {
  if (!context.RunInstallation || words.empty() || IsSwitch(words[0])) return false;
  // Only a word that can name a file on the drives ("A:\INSTALL.SCR", "SETUP.INF") is looked at.
  if (words[0].find_first_of(".\\:") == std::string::npos || host::HasWildcard(words[0])) return false;
  if (!context.RunInstallation(words[0], words.size() > 1 ? words[1] : "")) return false;
  // The installer ended well (any other end ends the run): level 0, as its exit code.
  context.Commands.Shared.ErrorLevel = 0;
  return true;
}

}  // namespace

void RunProgram(ProgramContext& context, const CommandLine& command) {
  if (command.Program.empty()) return;
  const std::vector<std::string> words = SplitCommandTail(command.Tail);
  const Invocation call{command.Program, command.Tail, words, {}};
  if (Builtin builtin = FindBuiltin(command.Program)) return RunBuiltin(context, builtin, command);
  if (IsLhaProgram(command.Program)) {
    for (const std::string& problem : LhaCommand(context.Commands, call))
      Report(context, host::ReportKind::kArchiveProblem,
             "LHA: " + host::SjisShown(problem) + " (" + Shown(command) + ")");
    return;
  }
  if (std::string batch = BatchFile(context, command.Program); !batch.empty()) {
    for (const std::string& problem : RunBatch(context, batch, words, RunProgram))
      Report(context, host::ReportKind::kBatchProblem,
             "batch file: " + host::SjisShown(problem) + " (" + Shown(command) + ")");
    return;
  }
  std::vector<std::string> hostWords;
  for (const std::string& word : words) hostWords.push_back(HostText(word));
  // A program named with a drive or a folder is looked for on the drives; a bare name on PATH.
  const bool bare = host::DirectoryPart(command.Program).empty();
  const ProgramFile onDrive = bare ? ProgramFile{} : FindProgramFile(context, command.Program);
  // A bare name stands for a DOS program here, whatever Linux has of that name, when its words
  // name an installation script.
  if ((bare || context.Runner.Find(onDrive.HostPath).empty()) && RunsInstallation(context, words)) return;
  std::string executable = context.Runner.Find(bare ? HostText(command.Program) : onDrive.HostPath);
  // "/usr/bin/tar" names no file on the drives: a host program named by its whole host path.
  if (executable.empty() && !onDrive.Exists && command.Program[0] == '/')
    executable = context.Runner.Find(HostText(command.Program));
  const std::string shell = context.Runner.Shell();
  // A host program starts only when the person installing allows it; the KOLU_SHELL program
  // they named is that permission for itself, so it is handed the command instead.
  if (!executable.empty() && !context.Runner.AllowsPrograms() && shell.empty()) {
    context.Runner.NotAllowed(Shown(command));
    return Report(context, host::ReportKind::kProgramNotStarted,
                  "EXEC: " + Shown(command) + " not started: host programs are not allowed (--allow-programs)");
  }
  if (!executable.empty() && context.Runner.AllowsPrograms()) {
    // A bare name goes to the runner as it stands, to be found on PATH as the shell would.
    if (RunChild(context, bare ? HostText(command.Program) : executable, hostWords) < 0)
      NotStarted(context, command, "the program could not be started");
    return;
  }
  // As DOS looks for a program named without an extension: NAME.COM, then NAME.EXE.
  ProgramFile found = onDrive;
  bool dosProgram = IsDosProgram(command.Program);
  if (!found.Exists && LastName(command.Program).find('.') == std::string_view::npos) {
    for (const char* extension : {".COM", ".EXE"}) {
      found = FindProgramFile(context, command.Program + extension);
      if (found.Exists) {
        dosProgram = true;
        break;
      }
    }
  }
  if (!found.Exists && bare) found = FindProgramFile(context, command.Program);
  if (!shell.empty()) {
    hostWords.insert(hostWords.begin(), found.HostPath.empty() ? HostText(command.Program) : found.HostPath);
    // The KOLU_SHELL program's 127 and 126 say, as a shell's do, that it found nothing to run
    // or could not run what it found; any other end is the program's own.
    const int status = RunChild(context, shell, hostWords);
    if (status < 0) NotStarted(context, command, "the KOLU_SHELL program could not be started");
    if (status == 127) NotStarted(context, command, "program not found");
    if (status == 126) NotStarted(context, command, "program cannot be run");
    return;
  }
  if (dosProgram)
    return Report(
        context, host::ReportKind::kProgramNotRunHere,
        "EXEC: " + Shown(command) + " not run (a DOS program cannot run here; KOLU_SHELL or --shell can run it)");
  NotStarted(context, command,
             !found.Exists            ? "program not found"
             : found.HostPath.empty() ? "a program on a disk image cannot run here"
                                      : "the program's file is not executable");
}

}  // namespace kolu::commands
