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

// The text file in UTF-8, with its DOS line ends as the host writes them.
std::string HostText(std::string_view sjis) {
  // Drops a carriage return only when a newline follows, so "a\r\nb\r" becomes "a\nb\r". A change
  // in such line ends alone therefore leaves the diff empty.
  std::string utf8 = host::SjisToUtf8(sjis), out;
  for (size_t i = 0; i < utf8.size(); ++i)
    if (!(utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')) out += utf8[i];
  return out;
}

std::string Bytes(int64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// The room left on each drive, as the disk below the overlay has it, asked once a drive.
class Rooms {
 public:
  explicit Rooms(OverlayDisk& overlay) : overlay_(overlay) {}
  std::optional<host::Disk::Room> Of(int drive) {
    auto [it, fresh] = asked_.try_emplace(drive);
    if (fresh)
      it->second = overlay_.Below().FreeRoom(host::DiskPath(std::string(1, static_cast<char>('A' + drive)) + ":\\"));
    return it->second;
  }

 private:
  OverlayDisk& overlay_;
  std::map<int, std::optional<host::Disk::Room>> asked_;
};

// The lines of one group, in the order the plan lists the kinds of change.
struct Group {
  std::vector<std::string> Created, Overwritten, Deleted, FoldersMade, FoldersRemoved;
  /// What the changes take of the drive's room, in the units its files take (may be negative).
  int64_t Growth = 0;
  bool Empty() const {
    return Created.empty() && Overwritten.empty() && Deleted.empty() && FoldersMade.empty() && FoldersRemoved.empty();
  }
};

void Add(std::string& out, const char* label, std::vector<std::string>& lines) {
  // Sorts the caller's list in place, so the plan's order does not depend on the order of the
  // overlay's entries.
  std::sort(lines.begin(), lines.end());
  for (const std::string& line : lines) out += std::string("  ") + label + line + "\n";
}

// The line of one entry in its group: what it was (`before`, `sizeBefore`) and what it is;
// `written`: the run wrote the file, whatever its size now.
void AddEntry(Group& group, const std::string& shown, Kind before, int64_t sizeBefore, Kind now, int64_t size,
              bool written) {
  if (now == Kind::kFile && before == Kind::kAbsent) {
    group.Created.push_back(shown + " (" + Bytes(size) + ")");
  } else if (now == Kind::kFile && before == Kind::kFile && written) {
    group.Overwritten.push_back(shown + " (" + Bytes(sizeBefore) + " -> " + Bytes(size) + ")");
  } else if (now == Kind::kAbsent && before == Kind::kFile) {
    group.Deleted.push_back(shown + " (" + Bytes(sizeBefore) + ")");
  } else if (now == Kind::kFolder && before == Kind::kAbsent) {
    group.FoldersMade.push_back(shown);
  } else if (now == Kind::kAbsent && before == Kind::kFolder) {
    group.FoldersRemoved.push_back(shown);
  } else if (now == Kind::kFile && before == Kind::kFolder) {
    group.Created.push_back(shown + " (" + Bytes(size) + ")");
    group.FoldersRemoved.push_back(shown);
  } else if (now == Kind::kFolder && before == Kind::kFile) {
    group.Deleted.push_back(shown + " (" + Bytes(sizeBefore) + ")");
    group.FoldersMade.push_back(shown);
  }
}

// A group's heading and lines.
void AddGroup(std::string& out, int index, Group& group) {
  out += index < 26 ? std::string("\nDrive ") + static_cast<char>('A' + index) + ":\n"
                    : std::string("\nFiles outside the drives:\n");
  Add(out, "created         ", group.Created);
  Add(out, "overwritten     ", group.Overwritten);
  Add(out, "deleted         ", group.Deleted);
  Add(out, "folder made     ", group.FoldersMade);
  Add(out, "folder removed  ", group.FoldersRemoved);
}

// The text file's part: its name and the diff of its content before and after.
std::string TextPart(const std::string& textName, const std::string& before, const std::string& after) {
  const std::string diff =
      UnifiedDiff(HostText(before), HostText(after), textName, textName + " (after the installation)");
  return "\nText file " + textName + ":\n" + (diff.empty() ? "  rewritten with the same lines\n" : diff);
}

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

Kind KindOf(EntryState::Kind kind) {
  return kind == EntryState::Kind::kFile     ? Kind::kFile
         : kind == EntryState::Kind::kFolder ? Kind::kFolder
                                             : Kind::kAbsent;
}

}  // namespace

std::string RenderPlan(OverlayDisk& overlay, const std::vector<std::string>& commands,
                       const std::vector<std::string>& refused, const host::DiskPath& textFile) {
  const std::string textKey = PathKey(overlay.Below(), textFile);
  const std::string textName = ShownPath(textFile);
  // Group 0-25: the drives; 26: host paths and paths without a drive letter.
  std::map<int, Group> groups;
  Rooms rooms(overlay);
  bool textChanged = false;
  for (const auto& [key, entry] : overlay.Entries()) {
    if (key == textKey) {
      textChanged = entry.Now != Kind::kFile || entry.Before != Kind::kFile || entry.Version > 0;
      continue;
    }
    const int drive = entry.Path.IsHost() ? -1 : host::DriveIndex(entry.Path.Text());
    Group& group = groups[drive >= 0 ? drive : 26];
    const std::string shown = ShownPath(entry.Path);
    const int64_t size = entry.Content ? static_cast<int64_t>(entry.Content->size()) : 0;
    if (drive >= 0) {
      // The room a file takes is whole units of its disk (clusters on an image).
      const std::optional<host::Disk::Room> room = rooms.Of(drive);
      const auto taken = [&](int64_t bytes) {
        const auto unit = static_cast<int64_t>(room ? room->Unit : 1);
        return (bytes + unit - 1) / unit * unit;
      };
      if (entry.Now == Kind::kFile && (entry.Content || entry.Before != Kind::kFile)) group.Growth += taken(size);
      if (entry.Before == Kind::kFile && (entry.Now != Kind::kFile || entry.Content))
        group.Growth -= taken(entry.SizeBefore);
    }
    AddEntry(group, shown, entry.Before, entry.SizeBefore, entry.Now, size, entry.Content != nullptr);
  }
  std::string out = "Dry run: nothing was changed. The installation would make these changes.\n";
  bool any = false;
  for (auto& [index, group] : groups) {
    if (group.Empty()) continue;
    any = true;
    AddGroup(out, index, group);
    // The dry run takes whatever is written; the real run would find the drive full.
    if (index < 26)
      if (const std::optional<host::Disk::Room> room = rooms.Of(index);
          room && group.Growth > 0 && static_cast<uint64_t>(group.Growth) > room->FreeBytes)
        out += "  drive full      the changes need " + Bytes(group.Growth) + ", the drive has " +
               Bytes(static_cast<int64_t>(room->FreeBytes)) + " free\n";
  }
  if (!commands.empty()) {
    any = true;
    out += "\nPrograms that would have run:\n";
    for (const std::string& command : commands) out += "  " + command + "\n";
  }
  if (!refused.empty()) {
    any = true;
    out += "\nPrograms that would not be started (host programs are not allowed; --allow-programs):\n";
    for (const std::string& command : refused) out += "  " + command + "\n";
  }
  if (textChanged) {
    any = true;
    out += TextPart(textName, WholeFile(overlay.Below(), textFile), overlay.ChangedContent(textFile).value_or(""));
  }
  if (!any) out += "\nNo changes.\n";
  return out;
}

std::string TextFileBefore(host::Disk& disk, const host::DiskPath& textFile) { return WholeFile(disk, textFile); }

std::string RenderSummary(ChangeRecordDisk& record, const std::vector<std::string>& commands,
                          const host::DiskPath& textFile, const std::string& textBefore) {
  host::Disk& disk = record.Below();
  const std::string textKey = PathKey(disk, textFile);
  std::map<int, Group> groups;
  bool textChanged = false;
  for (const RecordedChange& change : record.Changes()) {
    if (PathKey(disk, change.Path) == textKey) {
      textChanged = true;
      continue;
    }
    const int drive = change.Path.IsHost() ? -1 : host::DriveIndex(change.Path.Text());
    const EntryState now = StateOf(disk, change.Path);
    AddEntry(groups[drive >= 0 ? drive : 26], ShownPath(change.Path), KindOf(change.Before.What), change.Before.Size,
             KindOf(now.What), now.Size, change.Written);
  }
  std::string out = "The installation made these changes.\n";
  bool any = false;
  for (auto& [index, group] : groups) {
    if (group.Empty()) continue;
    any = true;
    AddGroup(out, index, group);
  }
  if (!commands.empty()) {
    any = true;
    out += "\nPrograms that ran:\n";
    for (const std::string& command : commands) out += "  " + command + "\n";
  }
  if (textChanged) {
    any = true;
    out += TextPart(ShownPath(textFile), textBefore, WholeFile(disk, textFile));
  }
  if (!any) out += "\nNo changes.\n";
  return out;
}

}  // namespace kolu::tools
