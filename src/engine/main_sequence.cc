#include "engine/main_sequence.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "console/clock.h"
#include "engine/passes.h"
#include "engine/statement_loop.h"
#include "host/disk/dos_names.h"
#include "host/disk/file_kind.h"
#include "host/run_report.h"
#include "run/messages.h"
#include "run/reporters.h"

namespace kolu::engine {

using namespace run;
namespace {

// A file can be opened for reading when its disk opens it (no directory), as under DOS.
// The host's error number of the failure, or 0.
int OpenForReadingError(RunState& state, const host::DiskPath& name) {
  host::OpenResult opened = state.Host.Disk->Open(name, host::OpenMode::kRead);
  if (opened.File != nullptr) return 0;
  return opened.Error != 0 ? opened.Error : ENOENT;
}

// The line for standard error beside a not-found message: which file, and why.
std::string CannotOpen(std::string_view what, std::string_view given, int err) {
  return "kolu: cannot open the " + std::string(what) + " " + std::string(given) + ": " + std::strerror(err);
}

// The end for a command-line file that cannot be opened: its message, and a line for standard
// error that names the file and says why; a FIFO or a device, which the disk refuses without
// opening it, is named as such. The file is named as the command line gave it.
[[noreturn]] void FileNotFound(RunState& state, std::string_view message, std::string_view what,
                               const host::DiskPath& name, std::string_view given, int err) {
  WriteDosLine(state, message);
  std::optional<std::string> host = state.Host.Disk->Resolve(name);
  std::string_view kind = host ? host::SpecialFileKind(host->c_str()) : std::string_view();
  if (kind.empty()) {
    std::string line = CannotOpen(what, given, err);
    // A drive letter with no folder behind it: say which variable would give it one.
    const int drive = name.IsHost() ? -1 : host::DriveIndex(name.Text());
    const char letter = static_cast<char>('A' + drive);
    if (drive >= 0 && !state.Host.Disk->Resolve(std::string(1, letter) + ":\\"))
      line += std::string("; drive ") + letter + ": is " + state.Report.WhyNoDriveFolder(letter);
    EndProgram(ExitCode::kNoInput, line);
  }
  EndProgram(ExitCode::kNoInput, "kolu: the " + std::string(what) + " " + std::string(given) + " is " +
                                     std::string(kind) + ", not a regular file");
}

}  // namespace

void ReadCommandLine(RunState& state, const std::vector<std::string>& args) {
  if (args.size() != 2) {
    WriteDosLine(state, kBanner);
    WriteDosLine(state, kUsage);
    // The banner and the usage line are the installer's own; what was wrong goes beside them.
    const std::string given = args.empty()       ? std::string("no name")
                              : args.size() == 1 ? std::string("1 name")
                                                 : std::to_string(args.size()) + " names";
    EndProgram(ExitCode::kUsage, "kolu: " + given + " given; wanted a script file and a text file");
  }
  state.ScriptFileName = args[0];
  state.TextFileName = args[1];
  // The names are used whole; a name with a drive letter and a colon is a DOS path on that drive.
  state.ScriptPath = host::DiskPath::CommandLine(args[0]);
  state.TextPath = host::DiskPath::CommandLine(args[1]);
  if (int err = OpenForReadingError(state, state.TextPath))
    FileNotFound(state, kTextfileNotFound, "text file", state.TextPath, args[1], err);
  if (int err = OpenForReadingError(state, state.ScriptPath))
    FileNotFound(state, kScriptfileNotFound, "script file", state.ScriptPath, args[0], err);
}

void ResetTables(RunState& state) {
  const CountedString twentyBlanks("                    ");
  for (int entry = 0; entry < kTableEntries; ++entry) {
    state.StringVars.Names[entry] = twentyBlanks;
    state.StringVars.Values[entry] = twentyBlanks;
    state.WordVars.Names[entry] = twentyBlanks;
    state.WordVars.Values[entry] = 0;
    state.IntVars.Names[entry] = twentyBlanks;
    state.IntVars.Values[entry] = 0;
    state.Labels.Names[entry] = twentyBlanks;
    state.Labels.Values[entry] = 0;
  }
  state.StringVarCount = state.WordVarCount = state.IntVarCount = state.LabelCount = 0;
  state.FoundStringVar = state.FoundWordVar = state.FoundIntVar = state.FoundLabel = 0;
  state.ScanLine = 0;
  state.ForDepth = 0;
  state.ForLine.fill(0);
  state.ForVar.fill(0);
  state.IfDepth = state.IfSkipDepth = 0;
  state.CaseDepth = state.CaseNest = 0;
  state.CaseSelector.HasString = state.CaseSelector.HasWord = state.CaseSelector.HasInt = false;
  state.PutsColumn = state.PutsRow = 0;
  state.CurrentColor = 7;
}

ProgramEnd RunMainSequence(RunState& state, const std::vector<std::string>& args) {
  try {
    console::ClockInit(state);
    ReadCommandLine(state, args);
    ResetTables(state);
    engine::DeclarationPass(state);
    engine::LabelPass(state);
    engine::RunScript(state);
  } catch (const ProgramEnd& end) {
    return end;
  }
  return ProgramEnd{};
}

}  // namespace kolu::engine
