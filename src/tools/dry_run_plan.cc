#include "tools/dry_run_plan.h"

#include <algorithm>
#include <map>

#include "host/disk/dos_names.h"
#include "host/text/charset.h"
#include "tools/disk_keys.h"
#include "tools/text_diff.h"

namespace kolu::tools {
namespace {

using Kind = OverlayEntry::Kind;
using State = EntryState::Kind;

// The text file in UTF-8, with its DOS line ends as the host writes them.
std::string HostText(std::string_view sjis) {
  std::string utf8 = host::SjisToUtf8(sjis), out;
  for (size_t i = 0; i < utf8.size(); ++i)
    if (!(utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')) out += utf8[i];
  return out;
}

std::string Bytes(int64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// The lines of one group, in the order the plan lists the kinds of change.
struct Group {
  std::vector<std::string> Created, Overwritten, Deleted, FoldersMade, FoldersRemoved;
  bool Empty() const {
    return Created.empty() && Overwritten.empty() && Deleted.empty() && FoldersMade.empty() && FoldersRemoved.empty();
  }
};

void Add(std::string& out, const char* label, std::vector<std::string>& lines) {
  std::sort(lines.begin(), lines.end());
  for (const std::string& line : lines) out += std::string("  ") + label + line + "\n";
}

// One entry of the plan: what it was before the run and what it is after.
struct PlanChange {
  host::DiskPath Path = host::DiskPath("");
  EntryState Before, Now;
  bool Written = false;
};

// The words that tell a plan of what would be done from a summary of what was.
struct PlanWords {
  const char* Heading;
  const char* Programs;
};

// The whole file `path` names on `disk`, or empty.
std::string WholeFile(host::Disk& disk, const host::DiskPath& path) {
  std::string content;
  if (host::OpenResult file = disk.Open(path, host::OpenMode::kRead); file.File) {
    char buffer[65536];
    for (host::IoResult got; (got = file.File->Read(buffer, sizeof buffer)).Ok() && got.Count > 0;)
      content.append(buffer, static_cast<size_t>(got.Count));
  }
  return content;
}

// The text file's change, when it changed: its content before and after.
struct TextChange {
  bool Changed = false;
  std::string Before, After;
};

std::string RenderChanges(const PlanWords& words, const std::vector<PlanChange>& changes,
                          const std::vector<std::string>& commands, const host::DiskPath& textFile,
                          const TextChange& text) {
  const std::string textName = ShownPath(textFile);
  // Group 0-25: the drives; 26: host paths and paths without a drive letter.
  std::map<int, Group> groups;
  for (const PlanChange& change : changes) {
    const int drive = change.Path.IsHost() ? -1 : host::DriveIndex(change.Path.Text());
    Group& group = groups[drive >= 0 ? drive : 26];
    const std::string shown = ShownPath(change.Path);
    const EntryState& before = change.Before;
    const EntryState& now = change.Now;
    if (now.What == State::kFile && before.What == State::kAbsent) {
      group.Created.push_back(shown + " (" + Bytes(now.Size) + ")");
    } else if (now.What == State::kFile && before.What == State::kFile && change.Written) {
      group.Overwritten.push_back(shown + " (" + Bytes(before.Size) + " -> " + Bytes(now.Size) + ")");
    } else if (now.What == State::kAbsent && before.What == State::kFile) {
      group.Deleted.push_back(shown + " (" + Bytes(before.Size) + ")");
    } else if (now.What == State::kFolder && before.What == State::kAbsent) {
      group.FoldersMade.push_back(shown);
    } else if (now.What == State::kAbsent && before.What == State::kFolder) {
      group.FoldersRemoved.push_back(shown);
    } else if (now.What == State::kFile && before.What == State::kFolder) {
      group.Created.push_back(shown + " (" + Bytes(now.Size) + ")");
      group.FoldersRemoved.push_back(shown);
    } else if (now.What == State::kFolder && before.What == State::kFile) {
      group.Deleted.push_back(shown + " (" + Bytes(before.Size) + ")");
      group.FoldersMade.push_back(shown);
    }
  }
  std::string out = words.Heading;
  bool any = false;
  for (auto& [index, group] : groups) {
    if (group.Empty()) continue;
    any = true;
    out += index < 26 ? std::string("\nDrive ") + static_cast<char>('A' + index) + ":\n"
                      : std::string("\nFiles outside the drives:\n");
    Add(out, "created         ", group.Created);
    Add(out, "overwritten     ", group.Overwritten);
    Add(out, "deleted         ", group.Deleted);
    Add(out, "folder made     ", group.FoldersMade);
    Add(out, "folder removed  ", group.FoldersRemoved);
  }
  if (!commands.empty()) {
    any = true;
    out += std::string("\n") + words.Programs + "\n";
    for (const std::string& command : commands) out += "  " + command + "\n";
  }
  if (text.Changed) {
    any = true;
    out += "\nText file " + textName + ":\n";
    const std::string diff =
        UnifiedDiff(HostText(text.Before), HostText(text.After), textName, textName + " (after the installation)");
    out += diff.empty() ? "  rewritten with the same lines\n" : diff;
  }
  if (!any) out += "\nNo changes.\n";
  return out;
}

}  // namespace

std::string RenderPlan(OverlayDisk& overlay, const std::vector<std::string>& commands, const host::DiskPath& textFile) {
  const std::string textKey = PathKey(overlay.Below(), textFile);
  std::vector<PlanChange> changes;
  TextChange text;
  auto state = [](Kind kind, int64_t size) {
    return EntryState{kind == Kind::kFile     ? EntryState::Kind::kFile
                      : kind == Kind::kFolder ? EntryState::Kind::kFolder
                                              : EntryState::Kind::kAbsent,
                      size};
  };
  for (const auto& [key, entry] : overlay.Entries()) {
    if (key == textKey) {
      text.Changed = entry.Now != Kind::kFile || entry.Before != Kind::kFile || entry.Version > 0;
      continue;
    }
    const int64_t size = entry.Content ? static_cast<int64_t>(entry.Content->size()) : 0;
    changes.push_back(
        {entry.Path, state(entry.Before, entry.SizeBefore), state(entry.Now, size), entry.Content != nullptr});
  }
  if (text.Changed) {
    text.Before = WholeFile(overlay.Below(), textFile);
    text.After = overlay.ChangedContent(textFile).value_or("");
  }
  return RenderChanges(
      {"Dry run: nothing was changed. The installation would make these changes.\n", "Programs that would have run:"},
      changes, commands, textFile, text);
}

std::string TextFileBefore(host::Disk& disk, const host::DiskPath& textFile) { return WholeFile(disk, textFile); }

std::string RenderSummary(ChangeRecordDisk& record, const std::vector<std::string>& commands,
                          const host::DiskPath& textFile, const std::string& textBefore) {
  host::Disk& disk = record.Below();
  const std::string textKey = PathKey(disk, textFile);
  std::vector<PlanChange> changes;
  TextChange text;
  for (const RecordedChange& change : record.Changes()) {
    if (PathKey(disk, change.Path) == textKey) {
      text.Changed = true;
      continue;
    }
    changes.push_back({change.Path, change.Before, StateOf(disk, change.Path), change.Written});
  }
  if (text.Changed) {
    text.Before = textBefore;
    text.After = WholeFile(disk, textFile);
  }
  return RenderChanges({"The installation made these changes.\n", "Programs that ran:"}, changes, commands, textFile,
                       text);
}

}  // namespace kolu::tools
