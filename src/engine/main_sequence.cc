#include "engine/main_sequence.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "console/clock.h"
#include "engine/installations.h"
#include "engine/passes.h"
#include "engine/statement_loop.h"
#include "host/disk/dos_names.h"
#include "host/disk/file_kind.h"
#include "host/run_report.h"
#include "host/text/charset.h"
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

// What a nested run changes of the state, kept to be put back when it ends.
struct Saved {
  SizedString<127> ScriptFileName, TextFileName;
  host::DiskPath ScriptPath = host::DiskPath::Host(""), TextPath = host::DiskPath::Host("");
  StringTable StringVars;
  NamedTable<uint16_t> WordVars;
  NamedTable<int16_t> IntVars;
  NamedTable<uint16_t> Labels;
  uint8_t Counts[4]{}, Found[4]{};
  uint32_t LineNumber = 0;
  uint16_t ScanLine = 0;
  bool IfSkip = false, CaseSkip = false;
  uint16_t ForDepth = 0;
  std::array<uint16_t, kMaxForDepth + 1> ForLine{}, ForVar{}, ForLimit{};
  uint16_t IfDepth = 0, IfSkipDepth = 0, CaseDepth = 0, CaseNest = 0;
  CaseSelectorRecord CaseSelector;
  uint8_t PutsColumn = 0, PutsRow = 0, CurrentColor = 7;
};

// Copies the script's part of the state one way or the other.
template <typename From, typename To>
void Move(From& from, To& to) {
  to.ScriptFileName = from.ScriptFileName, to.TextFileName = from.TextFileName;
  to.ScriptPath = from.ScriptPath, to.TextPath = from.TextPath;
  to.StringVars = from.StringVars, to.WordVars = from.WordVars, to.IntVars = from.IntVars, to.Labels = from.Labels;
  to.LineNumber = from.LineNumber, to.ScanLine = from.ScanLine;
  to.IfSkip = from.IfSkip, to.CaseSkip = from.CaseSkip;
  to.ForDepth = from.ForDepth, to.ForLine = from.ForLine, to.ForVar = from.ForVar, to.ForLimit = from.ForLimit;
  to.IfDepth = from.IfDepth, to.IfSkipDepth = from.IfSkipDepth, to.CaseDepth = from.CaseDepth;
  to.CaseNest = from.CaseNest, to.CaseSelector = from.CaseSelector;
  to.PutsColumn = from.PutsColumn, to.PutsRow = from.PutsRow, to.CurrentColor = from.CurrentColor;
}

Saved Save(const RunState& state) {
  Saved saved;
  Move(state, saved);
  saved.Counts[0] = state.StringVarCount, saved.Counts[1] = state.WordVarCount;
  saved.Counts[2] = state.IntVarCount, saved.Counts[3] = state.LabelCount;
  saved.Found[0] = state.FoundStringVar, saved.Found[1] = state.FoundWordVar;
  saved.Found[2] = state.FoundIntVar, saved.Found[3] = state.FoundLabel;
  return saved;
}

void Restore(RunState& state, const Saved& saved) {
  Move(saved, state);
  state.StringVarCount = saved.Counts[0], state.WordVarCount = saved.Counts[1];
  state.IntVarCount = saved.Counts[2], state.LabelCount = saved.Counts[3];
  state.FoundStringVar = saved.Found[0], state.FoundWordVar = saved.Found[1];
  state.FoundIntVar = saved.Found[2], state.FoundLabel = saved.Found[3];
  // The calling script reads on after the line that ran the other one (a batch file named on
  // the command line has no script around it).
  if (state.ScriptPath.Text().empty()) return;
  state.ScriptFile.Reopen(*state.Host.Disk, state.ScriptPath);
  state.ScriptFile.SkipLines(state.LineNumber);
}

// The installer's own line: runs `script` (a DOS path, made whole on the current drive) with
// `textFile` (C:\CONFIG.SYS when empty) in this run, with the same drives, screen, report and
// keys, then goes on with the calling script where it was. False, running nothing, when the
// script does not read as one. An end with a non-zero code ends the whole run.
bool RunNestedInstallation(RunState& state, const std::string& script, const std::string& textFile) {
  const std::string scriptPath = Whole(state, script);
  if (state.InstallationDepth >= kInstallationDepthLimit || !ReadsAsScript(*state.Host.Disk, scriptPath)) return false;
  const std::string textPath = textFile.empty() ? std::string(kDefaultTextFile) : Whole(state, textFile);
  const Saved saved = Save(state);
  const std::string reportedScript = state.Report.Script();
  state.Report.SetScript(host::SjisToHostText(scriptPath));
  run::ProgramEnd end;
  ++state.InstallationDepth;
  try {
    state.ScriptFileName = host::SjisToHostText(scriptPath);  // in UTF-8, as a command-line name
    state.TextFileName = host::SjisToHostText(textPath);
    state.ScriptPath = host::DiskPath(scriptPath);
    state.TextPath = host::DiskPath(textPath);
    host::OpenResult text = state.Host.Disk->Open(state.TextPath, host::OpenMode::kRead);
    if (!text.File)
      run::EndProgram(ExitCode::kNoInput, "kolu: cannot open the text file " + host::SjisToHostText(textPath) + " of " +
                                              host::SjisToHostText(scriptPath) + ", run from line " +
                                              std::to_string(saved.LineNumber));
    text = {};
    state.ScanLine = 0;
    ResetTables(state);
    DeclarationPass(state);
    LabelPass(state);
    RunScript(state);
  } catch (const run::ProgramEnd& ended) {
    end = ended;
  }
  --state.InstallationDepth;
  // The run report names the calling script's lines by its name again, whatever the end.
  state.Report.SetScript(reportedScript);
  state.ScriptFileName = saved.ScriptFileName;
  if (end.ExitCode != 0) throw end;
  Restore(state, saved);
  return true;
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

ProgramEnd RunMainSequence(RunState& state, const std::vector<std::string>& args, uint32_t givenDrives) {
  std::string said;
  try {
    console::ClockInit(state);
    // A batch line or an EXEC may run another installation script in this run.
    state.RunInstallation = RunNestedInstallation;
    const std::vector<std::string> names =
        args.empty() && givenDrives != 0 ? FindInstallation(state, givenDrives, said) : args;
    if (names.size() == 1 && IsBatchName(names[0])) {
      RunBatchStart(state, names[0], givenDrives);
    } else {
      ReadCommandLine(state, names);
      ResetTables(state);
      engine::DeclarationPass(state);
      engine::LabelPass(state);
      engine::RunScript(state);
    }
  } catch (const ProgramEnd& end) {
    ProgramEnd told = end;
    if (!said.empty()) told.Report = said + (told.Report.empty() ? "" : "\n" + told.Report);
    return told;
  }
  return ProgramEnd{0, said};
}

}  // namespace kolu::engine
