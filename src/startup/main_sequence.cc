/*
 * Takes a run from its two arguments to its end: the command line is checked, the tables are
 * blanked, then two passes and the statement loop work on the same RunState. Any step can stop the
 * run by throwing a ProgramEnd, which becomes the return value here.
 */
#include "startup/main_sequence.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "console/clock.h"
#include "engine/passes.h"
#include "engine/statement_loop.h"
#include "startup/messages.h"
#include "startup/reporters.h"

namespace kolu::startup {
namespace {

// A file can be opened for reading when its disk opens it (no directory), as under DOS.
// The host's error number of the failure, or 0.
int OpenForReadingError(RunState& state, const host::DiskPath& name) {
  host::OpenResult opened = state.Host.Disk->Open(name, host::OpenMode::kRead);
  if (opened.File != nullptr) return 0;
  // A failure that carries no error number becomes ENOENT, since callers read 0 as success.
  return opened.Error != 0 ? opened.Error : ENOENT;
}

// The line for standard error beside a not-found message: which file, and why.
std::string CannotOpen(std::string_view what, const CountedString& name, int err) {
  return "kolu: cannot open the " + std::string(what) + " " + name.Str() + ": " + std::strerror(err);
}

}  // namespace

// EndProgram throws, so nothing after a failed check runs and both arguments exist once the count
// has passed. The text file is tried first: with both files missing, only the text file is
// reported.
void ReadCommandLine(RunState& state, const std::vector<std::string>& args) {
  if (args.size() != 2) {
    WriteDosLine(state, kBanner);
    WriteDosLine(state, kUsage);
    EndProgram(ExitCode::kUsage);
  }
  state.ScriptFileName = args[0];
  state.TextFileName = args[1];
  state.ScriptPath = host::DiskPath::CommandLine(state.ScriptFileName.Str());
  if (int err = OpenForReadingError(state, host::DiskPath::CommandLine(state.TextFileName.Str()))) {
    WriteDosLine(state, kTextfileNotFound);
    EndProgram(ExitCode::kNoInput, CannotOpen("text file", state.TextFileName, err));
  }
  if (int err = OpenForReadingError(state, state.ScriptPath)) {
    WriteDosLine(state, kScriptfileNotFound);
    EndProgram(ExitCode::kNoInput, CannotOpen("script file", state.ScriptFileName, err));
  }
}

// Names become 20 blanks, the full name capacity, rather than empty; the counts return to 0.
// Running this after a pass would wipe whatever that pass had put in the tables.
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

// Only ProgramEnd is caught; any other exception goes on to the caller. A script that runs out
// normally yields exit code 0 and an empty report.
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

}  // namespace kolu::startup
