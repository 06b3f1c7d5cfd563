#include "engine/installations.h"

#include <string>
#include <vector>

#include "commands/batch.h"
#include "commands/command_line.h"
#include "commands/full_path.h"
#include "host/disk/current_drive.h"
#include "host/disk/disk.h"
#include "host/disk/dos_names.h"
#include "host/text/charset.h"
#include "run/program_end.h"
#include "statements/statements.h"

namespace kolu::engine {

using run::ExitCode;

namespace {

// Batch files looked at for the installer's line read at most this many lines each.
constexpr size_t kBatchLinesLooked = 2000;

bool Exists(host::Disk& disk, const std::string& path) {
  host::DosSearch search;
  return !host::HasWildcard(path) && disk.FindFirst(path, 0, search);
}

}  // namespace

std::string Whole(RunState& state, std::string_view name) { return commands::FullPath(*state.Host.Current, name); }

namespace {

// The script and text file a batch line names as the installer's own line, when it does.
bool InstallerLine(RunState& state, const std::string& line, std::string& script, std::string& text) {
  std::string_view rest = line;
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t' || rest.front() == '@')) rest.remove_prefix(1);
  const commands::CommandLine command = commands::ReadCommandLine(rest);
  if (command.Program.empty() || commands::FindBuiltin(command.Program) != nullptr) return false;
  const std::vector<std::string> words = commands::SplitCommandTail(command.Tail);
  if (words.empty() || commands::IsSwitch(words[0]) || words[0].find('%') != std::string::npos) return false;
  script = Whole(state, words[0]);
  if (!ReadsAsScript(*state.Host.Disk, script)) return false;
  text = words.size() > 1 ? Whole(state, words[1]) : std::string(kDefaultTextFile);
  return true;
}

// The first line of the batch file that is the installer's own, with its number (0: none).
uint32_t FindInstallerLine(RunState& state, const std::string& batch, std::string& script, std::string& text) {
  uint32_t number = 0;
  for (const std::string& line : commands::ReadBatchLines(*state.Host.Disk, batch, kBatchLinesLooked)) {
    ++number;
    if (InstallerLine(state, line, script, text)) return number;
  }
  return 0;
}

std::string Shown(std::string_view sjis) { return host::SjisToHostText(sjis); }

}  // namespace

bool ReadsAsScript(host::Disk& disk, const std::string& path) {
  if (!Exists(disk, path)) return false;
  host::OpenResult file = disk.Open(path, host::OpenMode::kRead);
  if (!file.File) return false;
  std::string head(kScriptHeadBytes, '\0');
  host::IoResult got = file.File->Read(head.data(), head.size());
  if (!got.Ok()) return false;
  head.resize(static_cast<size_t>(got.Count));
  if (head.find('\0') != std::string::npos) return false;
  enum { kNone, kVar, kLabel } section = kNone;
  size_t start = 0;
  while (start < head.size()) {
    size_t end = head.find('\n', start);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "BEGIN") return true;
    std::string bare = line;
    while (!bare.empty() && (bare.back() == ' ' || bare.back() == '\t')) bare.pop_back();
    while (!bare.empty() && (bare.front() == ' ' || bare.front() == '\t')) bare.erase(0, 1);
    if (bare.empty() || bare[0] == ';') continue;
    if (line == "VAR") section = kVar;
    else if (line == "LABEL") section = kLabel;
    else if (section == kNone || (section == kVar && bare.find(':') == std::string::npos)) return false;
  }
  return false;
}

bool IsBatchName(const std::string& name) {
  const std::string upper = commands::Upper(name);
  return upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".BAT") == 0;
}

void RunBatchStart(RunState& state, const std::string& name, uint32_t givenDrives) {
  const host::DiskPath given = host::DiskPath::CommandLine(name);
  if (given.IsHost() && name.find('/') != std::string::npos)
    run::EndProgram(ExitCode::kUsage,
                    "kolu: the batch file " + name + " is a host path; name it on its drive (A:\\INSTALL.BAT)");
  const std::string path = Whole(state, given.Text());
  state.ScriptFileName = Shown(path);  // as a name from the command line is: in UTF-8
  if (!Exists(*state.Host.Disk, path))
    run::EndProgram(ExitCode::kNoInput, "kolu: cannot open the batch file " + name + ": No such file or directory");
  if (((givenDrives >> state.Host.Current->Index()) & 1) == 0)
    host::ChangeDrive(*state.Host.Disk, *state.Host.Current, path[0]);
  statements::RunCommandLine(state, commands::CommandLine{path, ""});
}

std::vector<std::string> FindInstallation(RunState& state, uint32_t givenDrives, std::string& said) {
  host::Disk& disk = *state.Host.Disk;
  // The current drive when it is one of the drives given (not the working directory standing in).
  const int current = state.Host.Current->Index();
  const char letter = static_cast<char>('A' + ((givenDrives >> current) & 1 ? current : 0));
  const std::string root = std::string(1, letter) + ":\\";
  auto rootFiles = [&](std::string_view pattern) {
    std::vector<std::string> names;
    host::DosSearch search;
    for (bool found = disk.FindFirst(root + std::string(pattern), 0, search); found; found = host::FindNext(search))
      names.push_back(root + search.Found.Name);
    return names;
  };
  std::string script, text;
  auto fromBatch = [&](const std::string& batch, uint32_t line) {
    said = line == 0 ? "kolu: running " + Shown(batch)
                     : "kolu: running " + Shown(script) + " with " + Shown(text) + ", from " + Shown(batch) + " line " +
                           std::to_string(line);
    return std::vector<std::string>{Shown(batch)};
  };
  auto ambiguous = [&](const std::vector<std::string>& candidates) {
    std::string lines = "kolu: more than one installation on " + root.substr(0, 2) + "; name one of them:";
    for (const std::string& candidate : candidates) lines += "\n  " + Shown(candidate);
    run::EndProgram(ExitCode::kUsage, lines);
  };
  // INSTALL.BAT first, as the person would type it.
  if (Exists(disk, root + "INSTALL.BAT"))
    return fromBatch(root + "INSTALL.BAT", FindInstallerLine(state, root + "INSTALL.BAT", script, text));
  // Else the one batch file that runs a script.
  std::vector<std::string> batches;
  uint32_t batchLine = 0;
  for (const std::string& batch : rootFiles("*.BAT")) {
    std::string s, t;
    if (uint32_t line = FindInstallerLine(state, batch, s, t)) {
      batches.push_back(batch);
      batchLine = line, script = s, text = t;
    }
  }
  if (batches.size() > 1) ambiguous(batches);
  if (batches.size() == 1) return fromBatch(batches[0], batchLine);
  // Else the one file that reads as a script, with the usual text file.
  std::vector<std::string> scripts;
  for (const std::string& file : rootFiles("*.*"))
    if (!IsBatchName(file) && ReadsAsScript(disk, file)) scripts.push_back(file);
  if (scripts.size() > 1) ambiguous(scripts);
  if (scripts.empty())
    run::EndProgram(ExitCode::kNoInput, "kolu: no installation on " + root.substr(0, 2) +
                                            " (no INSTALL.BAT, no batch file that runs a script, no script)");
  said = "kolu: running " + Shown(scripts[0]) + " with " + std::string(kDefaultTextFile);
  // The names go on as the command line gives them, in UTF-8.
  return {Shown(scripts[0]), std::string(kDefaultTextFile)};
}

}  // namespace kolu::engine
