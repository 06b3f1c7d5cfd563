/*
 * Keeps a record of what a run does to its disk and turns it into the report of a stopped run. The
 * changing methods of ChangeRecordDisk call Note before they pass the call down, because
 * afterwards the earlier state could no longer be read. Note keeps one record for each key, and
 * RenderStop compares each record with what the disk holds at that moment. ListedRunner does the
 * like for programs, listing each one before it runs.
 */
#include "tools/change_record.h"

#include <csignal>

#include "host/disk/dos_names.h"
#include "tools/disk_keys.h"
#include "tools/overlay_disk.h"

namespace kolu::tools {

using host::DiskPath;

EntryState StateOf(host::Disk& disk, const DiskPath& path) {
  // On a folder drive one stat of the host path says it; the directory search that a disk
  // image needs would read the whole folder for every change.
  if (std::optional<std::string> host = disk.Resolve(path)) return host::HostEntryState(*host);
  // Without a host path the folder listing supplies the kind and size; a folder is given size 0.
  std::optional<host::DosEntry> entry = EntryOf(disk, path);
  if (!entry) return {};
  if (entry->Attribute & host::attribute::kDirectory) return {EntryState::Kind::kFolder, 0};
  return {EntryState::Kind::kFile, entry->Size};
}

// Later changes to a known key add no record, so Before stays the state ahead of the first one. A
// file created and then deleted keeps a single record, with nothing before and nothing now, and so
// counts nowhere in the report.
void ChangeRecordDisk::Note(const DiskPath& path, bool written) {
  // A folder drive's path is resolved once, for its key and its state both, and the change
  // that follows takes its look-up from this one. The key is the host path as resolved,
  // letters raised: the working directory never changes during a run, so it needs no making
  // absolute.
  std::optional<host::ResolvedEntry> host = below_.ResolveForChange(path);
  std::string key = host ? host->Host : PathKey(below_, path);
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (auto it = index_.find(key); it != index_.end()) {
    // Written only ever goes from false to true: a delete after a write does not clear it.
    changes_[it->second].Written = changes_[it->second].Written || written;
    return;
  }
  // Completed now, with the drive that is current at this change, so that the report can look the
  // entry up later by its path alone.
  DiskPath named = path.IsHost()         ? DiskPath::Host(AbsoluteHostPath(path.Text()))
                   : current_ != nullptr ? DiskPath(current_->Complete(path.Text()))
                                         : path;
  // The size before the push is the index of the new record: the first one gets 0.
  index_.emplace(key, changes_.size());
  changes_.push_back({std::move(named), host ? host->State : StateOf(below_, path), written});
}

host::OpenResult ChangeRecordDisk::Open(const DiskPath& path, host::OpenMode mode) {
  // An opening for reading leaves no record; any other mode counts as a write from the opening on,
  // whether or not bytes follow.
  if (mode != host::OpenMode::kRead) Note(path, true);
  return below_.Open(path, mode);
}

host::OpenResult ChangeRecordDisk::Create(const DiskPath& path) {
  Note(path, true);
  return below_.Create(path);
}

int ChangeRecordDisk::Delete(const DiskPath& path) {
  Note(path, false);
  return below_.Delete(path);
}

int ChangeRecordDisk::MakeDirectory(const DiskPath& path) {
  Note(path, false);
  return below_.MakeDirectory(path);
}

int ChangeRecordDisk::RemoveDirectory(const DiskPath& path) {
  Note(path, false);
  return below_.RemoveDirectory(path);
}

int ChangeRecordDisk::Replace(const DiskPath& from, const DiskPath& to) {
  // Not a write: if the source was there before the run and is gone afterwards, it counts as
  // deleted; if the run itself made it, it counts as nothing.
  Note(from, false);
  Note(to, true);
  return below_.Replace(from, to);
}

host::ReplacementResult ChangeRecordDisk::BeginReplacement(const DiskPath& target, std::string_view tempName) {
  // The new file beside the target is gone again once it is placed (or given up): only the
  // target changes.
  Note(target, true);
  return below_.BeginReplacement(target, tempName);
}

namespace {

std::string Count(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// A word as a POSIX shell reads it back: quoted where it needs it.
std::string ShellWord(const std::string& word) {
  // An empty word is not plain, as it would vanish from the command line; it comes out as two
  // quotes.
  bool plain = !word.empty();
  for (char c : word)
    plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::string_view("._/-+,:=@").find(c) != std::string_view::npos);
  if (plain) return word;
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote in the word closes them, adds an
  // escaped quote and opens them again: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "Ctrl-C";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

}  // namespace

// Tallies the recorded changes by drive from what each entry was and what it is now. The text file
// is left out of the tallies, since it has a line of its own.
std::string RenderStop(ChangeRecordDisk* record, const DiskPath& textFile, const StopReport& stop) {
  std::string out =
      std::string("kolu: the installation was stopped (") + SignalName(stop.Signal) + ") at " + stop.Where + "\n";
  if (record == nullptr) return out + "  a dry run: nothing was changed\n";
  struct Tally {
    int Written = 0, Deleted = 0, FoldersMade = 0, FoldersRemoved = 0;
  };
  std::array<Tally, 27> tallies{};  // 0-25 the drives; 26 host paths
  host::Disk& disk = record->Below();
  // Compared by key, so a change made under another spelling of the text file's path is still
  // recognised.
  const std::string textKey = PathKey(disk, textFile);
  const int textDrive = textFile.IsHost() ? -1 : host::DriveIndex(textFile.Text());
  bool textChanged = false;
  for (const RecordedChange& change : record->Changes()) {
    if (PathKey(disk, change.Path) == textKey) {
      textChanged = true;
      continue;
    }
    const int drive = change.Path.IsHost() ? -1 : host::DriveIndex(change.Path.Text());
    // Host paths and DOS paths without a drive letter both give a negative index and share slot
    // 26.
    Tally& tally = tallies[drive >= 0 ? drive : 26];
    const EntryState now = StateOf(disk, change.Path);
    using Kind = EntryState::Kind;
    // Written catches a file rewritten in place, whose kind has not changed. The four tests are
    // independent: a file that became a folder counts both as deleted and as a folder made.
    if (now.What == Kind::kFile && (change.Written || change.Before.What != Kind::kFile)) ++tally.Written;
    if (now.What != Kind::kFile && change.Before.What == Kind::kFile) ++tally.Deleted;
    if (now.What == Kind::kFolder && change.Before.What != Kind::kFolder) ++tally.FoldersMade;
    if (now.What != Kind::kFolder && change.Before.What == Kind::kFolder) ++tally.FoldersRemoved;
  }
  bool any = false;
  for (int drive = 0; drive < 27; ++drive) {
    const std::string name =
        drive < 26 ? std::string("drive ") + static_cast<char>('A' + drive) + ":" : "outside the drives:";
    // Skipped before `any` is set, so a run that changed only images still reports that nothing
    // was changed.
    if (drive < 26 && stop.ImageDrive[drive]) {
      out += "  " + name + " a disk image, as it was before the run\n";
      continue;
    }
    const Tally& t = tallies[drive];
    std::string parts;
    // Zero counts leave no text: 2 written and 1 deleted give "2 files written, 1 file deleted".
    auto part = [&parts](int n, const char* one, const char* many) {
      if (n != 0) parts += (parts.empty() ? "" : ", ") + Count(n, one, many);
    };
    part(t.Written, "file written", "files written");
    part(t.Deleted, "file deleted", "files deleted");
    part(t.FoldersMade, "folder made", "folders made");
    part(t.FoldersRemoved, "folder removed", "folders removed");
    if (parts.empty()) continue;
    any = true;
    out += "  " + name + " " + parts + "\n";
  }
  if (!any) out += "  no file or folder was changed so far\n";
  // An image is left as it was, so a text file on one is reported as unchanged even when a change
  // to it was recorded.
  const bool onImage = textDrive >= 0 && stop.ImageDrive[textDrive];
  out +=
      "  the text file " + ShownPath(textFile) + (textChanged && !onImage ? " was changed" : " was not changed") + "\n";
  if (!stop.Journal.empty()) out += "  to take back what was done: kolu --undo " + ShellWord(stop.Journal) + "\n";
  return out;
}

int ListedRunner::Run(const std::string& program, const std::vector<std::string>& arguments) {
  // A runner made for this one call spells the program and its words as a line. The line is kept
  // before the program runs, so one that fails is listed too.
  ListingRunner listing;
  listing.Run(program, arguments);
  Commands.push_back(listing.Commands.back());
  return below_.Run(program, arguments);
}

}  // namespace kolu::tools
