// XCOPY, ATTRIB, DELTREE, MORE, FIND, SORT, LABEL, VOL, DATE, TIME and CHOICE: the commands
// installers call after the command processor's own, over the disk, with their messages as the
// PC-98 MS-DOS showed them.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "commands/builtins.h"
#include "commands/command_line.h"
#include "commands/messages.h"
#include "commands/whole_file.h"
#include "host/disk/disk.h"
#include "host/disk/dos_names.h"
#include "host/dos_console.h"
#include "host/text/charset.h"

namespace kolu::commands {
namespace {

using host::DosSearch;
namespace attribute = host::attribute;

/// A walk over a tree goes at most this deep: deeper than any DOS path can reach.
constexpr int kTreeDepthLimit = 32;
/// A line read by MORE, FIND and SORT keeps this many bytes.
constexpr size_t kLineBytes = 4096;
/// SORT holds at most this much text, as the DOS one did.
constexpr size_t kSortBytes = 63 * 1024;
/// MORE shows this many rows before it asks for a key: the screen but its last row.
constexpr int kMoreRows = 24;
constexpr int kScreenColumns = 80;

// The switch letters of the words, upper-cased, and the words that are no switches.
struct Switches {
  std::string Letters;
  std::vector<std::string> Values;  // what follows the letter, per switch, in order
  std::vector<std::string> Operands;
  bool Has(char letter) const { return Letters.find(letter) != std::string::npos; }
  std::string ValueOf(char letter) const {
    size_t at = Letters.find(letter);
    return at == std::string::npos ? std::string() : Values[at];
  }
};

Switches ReadSwitches(const std::vector<std::string>& words) {
  Switches result;
  for (const std::string& word : words) {
    if (!IsSwitch(word)) {
      result.Operands.push_back(word);
      continue;
    }
    // "/S/E" holds two switches.
    size_t at = 0;
    while (at < word.size() && word[at] == '/') {
      size_t end = word.find('/', at + 1);
      if (end == std::string::npos) end = word.size();
      if (end > at + 1) {
        result.Letters += Upper(word.substr(at + 1, 1))[0];
        std::string value = word.substr(at + 2, end - at - 2);
        if (!value.empty() && value[0] == ':') value.erase(0, 1);
        result.Values.push_back(value);
      }
      at = end;
    }
  }
  return result;
}

// A switch outside `known`: its message, true.
bool UnknownSwitch(Context& context, const Switches& switches, std::string_view known) {
  for (char letter : switches.Letters) {
    if (known.find(letter) == std::string_view::npos) {
      Say(context, std::string(messages::kInvalidSwitch) + "/" + letter);
      return true;
    }
  }
  return false;
}

std::string InFolder(const std::string& folder, std::string_view name) {
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == ':')) return folder + std::string(name);
  return folder + "\\" + std::string(name);
}

bool IsFolder(Context& context, const std::string& full) {
  if (full.size() == 3 && full[1] == ':' && full[2] == '\\') return context.Disk.Stamp(full).Ok();
  if (host::HasWildcard(LastName(full))) return false;
  DosSearch search;
  return context.Disk.FindFirst(full, attribute::kAll, search) && (search.Found.Attribute & attribute::kDirectory);
}

// A source as a folder and the name pattern of its files: "A:\GAME" (a folder) is A:\GAME and
// *.*, "A:\*.TXT" is A:\ and *.TXT.
std::pair<std::string, std::string> FolderAndPattern(Context& context, const std::string& full) {
  if (!full.empty() && (full.back() == '\\' || full.back() == ':')) return {full, "*.*"};
  if (IsFolder(context, full)) return {full, "*.*"};
  std::string folder(host::DirectoryPart(full));
  if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  return {folder, std::string(LastName(full))};
}

// The entries of a folder that a pattern matches, with the attributes a search asks for.
std::vector<host::DosEntry> Entries(Context& context, const std::string& folder, std::string_view pattern,
                                    uint8_t attributes) {
  std::vector<host::DosEntry> found;
  DosSearch search;
  for (bool more = context.Disk.FindFirst(InFolder(folder, pattern), attributes, search); more;
       more = host::FindNext(search))
    if (search.Found.Name != "." && search.Found.Name != "..") found.push_back(search.Found);
  return found;
}

std::vector<host::DosEntry> Files(Context& context, const std::string& folder, std::string_view pattern) {
  std::vector<host::DosEntry> files =
      Entries(context, folder, pattern, attribute::kHidden | attribute::kSystem | attribute::kReadOnly);
  std::erase_if(files, [](const host::DosEntry& e) { return (e.Attribute & attribute::kDirectory) != 0; });
  return files;
}

std::vector<std::string> Folders(Context& context, const std::string& folder) {
  std::vector<std::string> names;
  for (const host::DosEntry& entry : context.Disk.FindDirectories(folder)) names.push_back(entry.Name);
  return names;
}

// Waits for one of the letters (upper case) and shows it; the letter, or 0 when no key can come.
char AskLetter(Context& context, std::string_view letters) {
  for (;;) {
    const uint8_t key = ReadKeyOf(context);
    if (key == 0) return 0;
    const char letter = static_cast<char>(key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key);
    if (key < 0x80 && letters.find(letter) != std::string_view::npos) {
      Say(context, std::string(1, static_cast<char>(key)));
      return letter;
    }
    context.Console.Write("\x07");
  }
}

void SayCount(Context& context, int count, std::string_view tail) {
  char number[16];
  std::snprintf(number, sizeof number, "%9d", count);
  Say(context, std::string(number) + std::string(tail));
}

// Calls `line` with each line of the file (CR LF or LF ends one, 1Ah the text), at most
// kLineBytes of each. False when the file cannot be opened.
template <typename Each>
bool ForEachLine(Context& context, const std::string& path, Each line) {
  host::OpenResult file = context.Disk.Open(path, host::OpenMode::kRead);
  if (!file.File) return false;
  std::string text;
  bool pending = false;
  char buffer[4096];
  for (;;) {
    host::IoResult got = file.File->Read(buffer, sizeof buffer);
    if (!got.Ok() || got.Count == 0) break;
    std::string_view chunk(buffer, static_cast<size_t>(got.Count));
    const size_t mark = chunk.find('\x1a');
    for (char c : chunk.substr(0, mark)) {
      if (c == '\n') {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (!line(text)) return true;
        text.clear();
        pending = false;
      } else {
        pending = true;
        if (text.size() < kLineBytes) text += c;
      }
    }
    if (mark != std::string_view::npos) break;
  }
  if (pending) line(text);
  return true;
}

// --- XCOPY ---

struct XcopyRun {
  Context& Ctx;
  const Switches& Options;
  std::string Pattern;
  int Copied = 0;
  bool Stopped = false;
  bool Failed = false;
};

bool MakeFolders(Context& context, const std::string& full) {
  if (IsFolder(context, full)) return true;
  const std::string parent(host::DirectoryPart(full));
  if (parent.size() > 3 && !MakeFolders(context, parent.substr(0, parent.size() - 1))) return false;
  return context.Disk.MakeDirectory(full) == 0 || IsFolder(context, full);
}

// Copies one file; false when the disk could not take it.
bool CopyOneFile(Context& context, const std::string& source, const std::string& target) {
  host::OpenResult probe = context.Disk.Open(source, host::OpenMode::kRead);
  if (probe.File && context.Disk.SameFile(*probe.File, target)) {
    Say(context, messages::kCopyOntoItself);
    return true;
  }
  probe = {};
  WholeFileResult result = WriteWholeFile(context.Disk, target, [&](host::DosFile& to) {
    host::OpenResult from = context.Disk.Open(source, host::OpenMode::kRead);
    if (!from.File) return false;
    host::IoResult size = from.File->Seek(0, host::SeekFrom::kEnd);
    from.File->Seek(0, host::SeekFrom::kStart);
    host::CopyResult copied = from.File->CopyTo(to);
    return copied.Error == 0 && (!size.Ok() || copied.Count >= size.Count);
  });
  switch (result) {
    case WholeFileResult::kWritten: return true;
    case WholeFileResult::kCannotReplace: Say(context, messages::kAccessDenied); return true;
    case WholeFileResult::kCannotCreate: Say(context, messages::kCannotCreate); return false;
    case WholeFileResult::kNotWritten: Say(context, messages::kDiskFull); return false;
  }
  return false;
}

void XcopyFolder(XcopyRun& run, const std::string& from, const std::string& to, int depth) {
  Context& context = run.Ctx;
  const std::vector<host::DosEntry> files = Files(context, from, run.Pattern);
  if (!files.empty() || run.Options.Has('E')) {
    if (!MakeFolders(context, to)) {
      Say(context, messages::kCannotMakeDirectory);
      run.Stopped = run.Failed = true;
      return;
    }
  }
  for (const host::DosEntry& file : files) {
    const std::string source = InFolder(from, file.Name);
    if (run.Options.Has('P')) {
      context.Console.Write(source + std::string(messages::kYesNo));
      const char answer = AskLetter(context, "YN");
      if (answer != 'Y') continue;
    } else {
      Say(context, source);
    }
    if (!CopyOneFile(context, source, InFolder(to, file.Name))) {
      run.Stopped = run.Failed = true;
      return;
    }
    ++run.Copied;
  }
  if (!run.Options.Has('S') || depth >= kTreeDepthLimit) return;
  for (const std::string& folder : Folders(context, from)) {
    XcopyFolder(run, InFolder(from, folder), InFolder(to, folder), depth + 1);
    if (run.Stopped) return;
  }
}

// --- ATTRIB ---

std::string AttributeLine(uint8_t attributes, const std::string& path) {
  std::string line = "           ";
  if (attributes & attribute::kArchive) line[0] = 'A';
  if (attributes & attribute::kSystem) line[3] = 'S';
  if (attributes & attribute::kHidden) line[4] = 'H';
  if (attributes & attribute::kReadOnly) line[5] = 'R';
  return line + path;
}

struct AttribChange {
  uint8_t Set = 0;
  uint8_t Clear = 0;
  bool Any() const { return (Set | Clear) != 0; }
};

bool AttribFolder(Context& context, const std::string& folder, const std::string& pattern, const AttribChange& change,
                  bool tree, int depth) {
  bool found = false;
  for (const host::DosEntry& file : Files(context, folder, pattern)) {
    found = true;
    const std::string path = InFolder(folder, file.Name);
    if (!change.Any()) {
      Say(context, AttributeLine(file.Attribute, path));
      continue;
    }
    const uint8_t attributes = static_cast<uint8_t>((file.Attribute & ~change.Clear) | change.Set);
    if (context.Disk.SetAttributes(path, attributes) != 0)
      Say(context, std::string(messages::kAccessDenied) + " - " + path);
  }
  if (tree && depth < kTreeDepthLimit)
    for (const std::string& sub : Folders(context, folder))
      found = AttribFolder(context, InFolder(folder, sub), pattern, change, tree, depth + 1) || found;
  return found;
}

// --- DELTREE ---

// Removes the folder's files and folders, then the folder; false when something stayed.
bool RemoveTree(Context& context, const std::string& folder, int depth) {
  if (depth >= kTreeDepthLimit) return false;
  bool whole = true;
  for (const host::DosEntry& entry : Entries(context, folder, "*.*", attribute::kAll)) {
    const std::string path = InFolder(folder, entry.Name);
    if (entry.Attribute & attribute::kDirectory) {
      whole = RemoveTree(context, path, depth + 1) && whole;
    } else {
      if (entry.Attribute & (attribute::kReadOnly | attribute::kHidden | attribute::kSystem))
        context.Disk.SetAttributes(path, 0);
      whole = context.Disk.Delete(path) == 0 && whole;
    }
  }
  return context.Disk.RemoveDirectory(folder) == 0 && whole;
}

// --- MORE ---

class Pager {
 public:
  explicit Pager(Context& context) : context_(context) {}
  // Shows a line; false when no key can come for the next page.
  bool Show(const std::string& line) {
    const int rows = std::max<int>(1, static_cast<int>((line.size() + kScreenColumns - 1) / kScreenColumns));
    if (shown_ + rows > kMoreRows) {
      context_.Console.Write(messages::kMore);
      const uint8_t key = ReadKeyOf(context_);
      Say(context_, "");
      if (key == 0) return false;
      shown_ = 0;
    }
    Say(context_, line);
    shown_ += rows;
    return true;
  }

 private:
  Context& context_;
  int shown_ = 0;
};

// --- FIND ---

bool Contains(std::string_view line, std::string_view text, bool anyCase) {
  if (!anyCase) return line.find(text) != std::string_view::npos;
  return Upper(line).find(Upper(text)) != std::string::npos;
}

// --- DATE and TIME ---

std::tm LocalNow(Context& context) {
  const std::time_t now = context.Shared.Now ? context.Shared.Now() : std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

// The drive letter a "D:" operand names (the current drive when none).
std::string DriveRoot(Context& context, const std::vector<std::string>& operands) {
  const std::string given = operands.empty() ? "" : operands[0];
  const char drive = DriveOf(given);
  return FullPath(context.Current, drive != 0 ? std::string(1, drive) + ":\\" : "\\").substr(0, 3);
}

void SayVolume(Context& context, const std::string& root) {
  std::string label;
  context.Disk.VolumeLabel(root, label);
  const std::string drive = std::string(messages::kVolumeInDrive) + root[0];
  Say(context, "");
  if (label.empty()) return Say(context, drive + std::string(messages::kNoVolumeLabel));
  Say(context, drive + std::string(messages::kVolumeLabelIs) + label + std::string(messages::kVolumeLabelEnd));
}

}  // namespace

// XCOPY source [destination] [/S] [/E] [/V] [/Y] [/P]: copies the files a name, a wildcard or a
// folder names, with /S the folders below that hold files too (with /E the empty ones), making
// the folders it needs. Error level: 0 copied, 1 no file found, 4 a wrong command, 5 a write
// failure.
void XcopyCommand(Context& context, const Invocation& call) {
  const Switches switches = ReadSwitches(call.Words);
  context.Shared.ErrorLevel = 4;
  if (UnknownSwitch(context, switches, "SEVYPAM-")) return;
  if (switches.Operands.empty()) return Say(context, messages::kParameterMissing);
  if (switches.Operands.size() > 2) return Say(context, messages::kTooManyParameters);
  const std::string source = FullPath(context.Current, switches.Operands[0]);
  auto [from, pattern] = FolderAndPattern(context, source);
  if (!IsFolder(context, from)) return Say(context, std::string(messages::kInvalidPath) + from);
  std::string to = FullPath(context.Current, switches.Operands.size() > 1 ? switches.Operands[1] : "");
  if (!context.Disk.Stamp(to.substr(0, 3)).Ok()) return Say(context, messages::kInvalidDrive);
  Say(context, messages::kReadingSource);
  // One file to a name that is no folder is copied under that name.
  const bool single = !host::HasWildcard(pattern) && pattern != "*.*" && !switches.Has('S');
  if (single && !to.empty() && to.back() != '\\' && to.back() != ':' && !IsFolder(context, to)) {
    if (Files(context, from, pattern).empty()) {
      Say(context, std::string(messages::kNotFoundDash) + source);
      SayCount(context, 0, messages::kFilesCopied);
      return void(context.Shared.ErrorLevel = 1);
    }
    Say(context, source);
    const bool copied = CopyOneFile(context, InFolder(from, pattern), to);
    SayCount(context, copied ? 1 : 0, messages::kFilesCopied);
    return void(context.Shared.ErrorLevel = copied ? 0 : 5);
  }
  if (to.size() > 3 && to.back() == '\\') to.pop_back();
  XcopyRun run{context, switches, pattern};
  XcopyFolder(run, from, to, 0);
  if (run.Copied == 0 && !run.Failed && !switches.Has('P')) Say(context, std::string(messages::kNotFoundDash) + source);
  SayCount(context, run.Copied, messages::kFilesCopied);
  context.Shared.ErrorLevel = run.Failed ? 5 : run.Copied == 0 && !switches.Has('P') ? 1 : 0;
}

// ATTRIB [+R|-R] [+A|-A] [+S|-S] [+H|-H] [name] [/S]: shows the attributes of the files a name
// or a wildcard names (every file of the current directory without one), or changes them.
void AttribCommand(Context& context, const Invocation& call) {
  const Switches switches = ReadSwitches(call.Words);
  if (UnknownSwitch(context, switches, "S")) return;
  AttribChange change;
  std::vector<std::string> names;
  for (const std::string& word : switches.Operands) {
    const bool sign = word.size() == 2 && (word[0] == '+' || word[0] == '-');
    const std::string letter = sign ? Upper(word.substr(1)) : "";
    const uint8_t bit = letter == "R"   ? attribute::kReadOnly
                        : letter == "A" ? attribute::kArchive
                        : letter == "S" ? attribute::kSystem
                        : letter == "H" ? attribute::kHidden
                                        : 0;
    if (sign && bit == 0) return Say(context, messages::kBadParameter);
    if (!sign) names.push_back(word);
    else if (word[0] == '+') change.Set |= bit;
    else change.Clear |= bit;
  }
  if (names.size() > 1) return Say(context, messages::kTooManyParameters);
  const std::string full = FullPath(context.Current, names.empty() ? "*.*" : names[0]);
  auto [folder, pattern] = FolderAndPattern(context, full);
  if (!AttribFolder(context, folder, pattern, change, switches.Has('S'), 0))
    Say(context, std::string(messages::kNotFoundDash) + full);
}

// DELTREE [/Y] name...: deletes the files and folders the names (or wildcards) name, each
// folder with all it holds, whatever their attributes; without /Y it asks first for each.
void DeltreeCommand(Context& context, const Invocation& call) {
  const Switches switches = ReadSwitches(call.Words);
  if (UnknownSwitch(context, switches, "Y")) return;
  if (switches.Operands.empty()) return Say(context, messages::kParameterMissing);
  for (const std::string& operand : switches.Operands) {
    const std::string full = FullPath(context.Current, operand);
    const std::string folder(host::DirectoryPart(full));
    for (const host::DosEntry& entry : Entries(context, folder, LastName(full), attribute::kAll)) {
      const std::string path = folder + entry.Name;
      const bool isFolder = (entry.Attribute & attribute::kDirectory) != 0;
      if (!switches.Has('Y')) {
        context.Console.Write(std::string(isFolder ? messages::kDeltreeAskStart : messages::kDeltreeFileAskStart) +
                              path + std::string(isFolder ? messages::kDeltreeAskEnd : messages::kDeltreeFileAskEnd));
        const char answer = AskLetter(context, "YN");
        if (answer == 0) return;
        if (answer != 'Y') continue;
      }
      Say(context, path + std::string(messages::kDeleting));
      if (isFolder) {
        RemoveTree(context, path, 0);
      } else {
        if (entry.Attribute & (attribute::kReadOnly | attribute::kHidden | attribute::kSystem))
          context.Disk.SetAttributes(path, 0);
        context.Disk.Delete(path);
      }
    }
  }
}

// MORE [name], MORE < name: shows the text a screenful at a time, asking for a key after each.
void MoreCommand(Context& context, const Invocation& call) {
  const std::vector<std::string> operands = Operands(call.Words);
  if (operands.size() > 1) return Say(context, messages::kTooManyParameters);
  const std::string path = !operands.empty() ? FullPath(context.Current, operands[0]) : call.Input;
  if (path.empty()) return Say(context, messages::kParameterMissing);
  Pager pager(context);
  if (!ForEachLine(context, path, [&](const std::string& line) { return pager.Show(line); }))
    Say(context, messages::kFileNotFound);
}

// FIND [/V] [/C] [/N] [/I] "text" [name...]: the lines of each file (or of the input) that hold
// the text (/V: that do not; /I: in any case), with their numbers (/N), or only their count
// (/C); each file under a line "---------- NAME". Error level: 0 a line found, 1 none, 2 a file
// not found.
void FindCommand(Context& context, const Invocation& call) {
  const Switches switches = ReadSwitches(call.Words);
  context.Shared.ErrorLevel = 2;
  if (UnknownSwitch(context, switches, "VCNI")) return;
  if (switches.Operands.empty()) return Say(context, messages::kParameterMissing);
  const std::string text = switches.Operands[0];
  std::vector<std::string> names(switches.Operands.begin() + 1, switches.Operands.end());
  bool anyFound = false, anyMissing = false;
  auto search = [&](const std::string& path, const std::string& heading) {
    int count = 0;
    uint32_t number = 0;
    if (!heading.empty() && !switches.Has('C')) {
      Say(context, "");
      Say(context, "---------- " + heading);
    }
    const bool opened = ForEachLine(context, path, [&](const std::string& line) {
      ++number;
      if (Contains(line, text, switches.Has('I')) == switches.Has('V')) return true;
      ++count;
      if (!switches.Has('C')) Say(context, (switches.Has('N') ? "[" + std::to_string(number) + "]" : "") + line);
      return true;
    });
    if (!opened) return false;
    if (switches.Has('C')) {
      if (!heading.empty()) Say(context, "");
      Say(context, (heading.empty() ? "" : "---------- " + heading + ": ") + std::to_string(count));
    }
    anyFound = anyFound || count > 0;
    return true;
  };
  if (names.empty()) {
    if (call.Input.empty()) return Say(context, messages::kParameterMissing);
    if (!search(call.Input, "")) return Say(context, messages::kFileNotFound);
  }
  for (const std::string& name : names) {
    const std::string full = FullPath(context.Current, name);
    DosSearch found;
    if (!context.Disk.FindFirst(full, 0, found)) {
      Say(context, std::string(messages::kNotFoundDash) + Upper(name));
      anyMissing = true;
      continue;
    }
    search(full, Upper(name));
  }
  context.Shared.ErrorLevel = anyMissing ? 2 : anyFound ? 0 : 1;
}

// SORT [/R] [/+n] < name: the lines of the input in order of their bytes from column n on, any
// letter case (/R: the other way round).
void SortCommand(Context& context, const Invocation& call) {
  const Switches switches = ReadSwitches(call.Words);
  if (UnknownSwitch(context, switches, "R+")) return;
  if (!Operands(call.Words).empty()) return Say(context, messages::kTooManyParameters);
  if (call.Input.empty()) return Say(context, messages::kParameterMissing);
  size_t column = 0;
  if (switches.Has('+')) column = static_cast<size_t>(std::max(1, std::atoi(switches.ValueOf('+').c_str())) - 1);
  std::vector<std::string> lines;
  size_t bytes = 0;
  bool tooLarge = false;
  if (!ForEachLine(context, call.Input, [&](const std::string& line) {
        bytes += line.size() + 2;
        if (bytes > kSortBytes) return !(tooLarge = true);
        lines.push_back(line);
        return true;
      }))
    return Say(context, messages::kFileNotFound);
  if (tooLarge) return Say(context, messages::kSortTooLarge);
  auto key = [column](const std::string& line) { return line.size() > column ? Upper(line.substr(column)) : ""; };
  std::stable_sort(lines.begin(), lines.end(), [&](const std::string& a, const std::string& b) {
    return switches.Has('R') ? key(b) < key(a) : key(a) < key(b);
  });
  for (const std::string& line : lines) Say(context, line);
}

// LABEL [drive:][label]: gives the drive's volume the label (upper-cased, at most 11 bytes);
// without a label it shows the one it has.
void LabelCommand(Context& context, const Invocation& call) {
  std::vector<std::string> operands = Operands(call.Words);
  std::string label;
  if (!operands.empty() && DriveOf(operands[0]) != 0) {
    label = operands[0].substr(2);
    operands.erase(operands.begin());
  }
  for (const std::string& word : operands) label += (label.empty() ? "" : " ") + word;
  const std::string root = DriveRoot(context, Operands(call.Words));
  if (!context.Disk.Stamp(root).Ok()) return Say(context, messages::kInvalidDrive);
  if (label.empty()) return SayVolume(context, root);
  if (context.Disk.SetVolumeLabel(root, CutText(Upper(label), 11)) != 0) Say(context, messages::kCannotLabel);
}

// VOL [drive:]: the volume label of the drive.
void VolCommand(Context& context, const Invocation& call) {
  const std::vector<std::string> operands = Operands(call.Words);
  if (operands.size() > 1) return Say(context, messages::kTooManyParameters);
  const std::string root = DriveRoot(context, operands);
  if (!context.Disk.Stamp(root).Ok()) return Say(context, messages::kInvalidDrive);
  SayVolume(context, root);
}

// DATE: today's date and day of the week; it asks for no new one.
void DateCommand(Context& context, const Invocation&) {
  const std::tm now = LocalNow(context);
  char date[48];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
  const std::string day(messages::kWeekdays.substr(static_cast<size_t>(now.tm_wday) * 2, 2));
  Say(context, std::string(messages::kCurrentDate) + date + " (" + day + ")" + std::string(messages::kDateTimeEnd));
}

// TIME: the time now; it asks for no new one.
void TimeCommand(Context& context, const Invocation&) {
  const std::tm now = LocalNow(context);
  char time[48];
  std::snprintf(time, sizeof time, "%2d:%02d:%02d.00", now.tm_hour, now.tm_min, now.tm_sec);
  Say(context, std::string(messages::kCurrentTime) + time + std::string(messages::kDateTimeEnd));
}

// CHOICE [/C[:]keys] [/N] [/S] [/T[:]c,nn] [text]: shows the text and the keys ("[Y,N]?") and
// waits for one of them (any case, unless /S); the error level is its place in the list, from
// 1. Another key rings the bell. With /T, key c is taken when no key comes in nn seconds.
void ChoiceCommand(Context& context, const Invocation& call) {
  const Switches switches = ReadSwitches(call.Words);
  context.Shared.ErrorLevel = 255;
  if (UnknownSwitch(context, switches, "CNST")) return;
  std::string keys = switches.Has('C') ? switches.ValueOf('C') : "YN";
  if (keys.empty()) keys = "YN";
  const bool exact = switches.Has('S');
  std::string text;
  for (const std::string& word : switches.Operands) text += (text.empty() ? "" : " ") + word;
  if (!switches.Has('N')) {
    std::string list;
    for (char key : keys) list += std::string(list.empty() ? "" : ",") + key;
    text += (text.empty() ? "" : " ") + ("[" + list + "]?");
  }
  // /T:c,nn: the default key and its wait (at most 99 seconds, as DOS took).
  char fallback = 0;
  int seconds = 0;
  if (switches.Has('T')) {
    const std::string value = switches.ValueOf('T');
    const size_t comma = value.find(',');
    const size_t at = comma == 1 ? Upper(keys).find(Upper(value.substr(0, 1))) : std::string::npos;
    if (at == std::string::npos) return Say(context, messages::kBadParameter);
    fallback = keys[at];
    seconds = std::clamp(std::atoi(value.c_str() + 2), 0, 99);
  }
  context.Console.Write(text);
  for (;;) {
    uint8_t key = 0;
    if (fallback != 0) {
      key = context.Shared.ReadKeyWithin ? context.Shared.ReadKeyWithin(seconds) : 0;
      if (key == 0) key = static_cast<uint8_t>(fallback);
    } else {
      key = ReadKeyOf(context);
    }
    if (key == 0) return Say(context, "");
    for (size_t at = 0; at < keys.size(); ++at) {
      const char want = keys[at];
      const bool same = exact ? key == static_cast<uint8_t>(want)
                              : Upper(std::string(1, static_cast<char>(key))) == Upper(std::string(1, want));
      if (key < 0x80 && same) {
        Say(context, std::string(1, keys[at]));
        context.Shared.ErrorLevel = static_cast<int>(at) + 1;
        return;
      }
    }
    context.Console.Write("\x07");
  }
}

}  // namespace kolu::commands
