#include "tools/journal_disk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "host/disk/confine.h"
#include "host/disk/current_drive.h"
#include "host/disk/dos_names.h"
#include "host/text/charset.h"
#include "tools/disk_keys.h"

namespace kolu::tools {
namespace {

using host::DiskPath;

bool IsFolder(host::Disk& disk, const DiskPath& path) {
  std::optional<host::DosEntry> entry = EntryOf(disk, path);
  return entry && (entry->Attribute & host::attribute::kDirectory);
}

// What a symbolic link on a host folder leads to, when the path names one.
std::optional<std::string> LinkAt(host::Disk& disk, const DiskPath& path) {
  std::optional<std::string> host = disk.Resolve(path);
  struct stat st {};
  if (!host || ::lstat(host->c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
  std::string target(4096, '\0');
  const ssize_t n = ::readlink(host->c_str(), target.data(), target.size());
  if (n < 0) return std::nullopt;
  target.resize(static_cast<size_t>(n));
  return target;
}

// A stamp in a record: device, inode, size, time of the last change in nanoseconds.
std::vector<std::string> StampFields(const std::string& path, const host::FileStamp& stamp) {
  return {path, std::to_string(stamp.Device), std::to_string(stamp.Inode), std::to_string(stamp.Size),
          std::to_string(stamp.ModifiedNs)};
}

// A completed DOS path ("C:\\A\\.\\B\\..\\C") with its "." and ".." names folded away, as the
// drive finds it ("C:\\A\\C"); ".." at the root stays at the root, as on DOS.
std::string Folded(const std::string& path) {
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return path;
  std::vector<std::string> names;
  std::string name;
  const auto end = [&] {
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    name.clear();
  };
  for (size_t i = 3; i < path.size(); ++i) {
    const auto c = static_cast<uint8_t>(path[i]);
    if (c == '\\') {
      end();
      continue;
    }
    name += path[i];
    // The second byte of a Shift-JIS character may be 5Ch and is no separator.
    if (host::IsSjisLead(c) && i + 1 < path.size()) name += path[++i];
  }
  end();
  std::string out = path.substr(0, 3);
  for (size_t k = 0; k < names.size(); ++k) out += (k == 0 ? "" : "\\") + names[k];
  if (path.back() == '\\' && !names.empty()) out += '\\';
  return out;
}

}  // namespace

std::string JournalInsideDrive(const std::string& journal, const HostServices& services) {
  const std::string file = host::RealFolder(journal);
  if (file.empty()) return {};
  for (int drive = 0; drive < 26; ++drive) {
    const std::string letter(1, static_cast<char>('A' + drive));
    const std::optional<std::string> folder = services.Disk->Resolve(host::DiskPath(letter + ":\\"));
    if (!folder) continue;
    const std::string real = host::RealFolder(*folder);
    if (real.empty()) continue;
    if (file.starts_with(real == "/" ? real : real + "/"))
      return "the journal " + journal + " lies inside drive " + letter + ": (" + real +
             "), where the installation could write into it; name a file outside the drives";
  }
  return {};
}

int StartJournal(JournalWriter& journal, const HostServices& services, const DiskPath& textFile,
                 const host::DrivesGiven& drives) {
  char when[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  if (gmtime_r(&now, &utc) != nullptr) std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
  if (int err = journal.Append("started", {when}, false)) return err;
  if (int err = journal.Append("cwd", {Escape(AbsoluteHostPath("."))}, false)) return err;
  // The folder of every drive, as the run's disk finds it (a stand-in for the working
  // directory included).
  for (int drive = 0; drive < 26; ++drive) {
    const std::string letter(1, static_cast<char>('A' + drive));
    const std::optional<std::string> folder = services.Disk->Resolve(host::DiskPath(letter + ":\\"));
    std::string spec;
    if (folder) {
      spec = AbsoluteHostPath(*folder);
    } else if (const std::string& image = drives[static_cast<size_t>(drive)].Folder; !image.empty()) {
      // A drive with no host place of its own: a disk image, named as the run was given it (an
      // undo works from the same working directory).
      spec = image;
    } else {
      continue;
    }
    if (int err = journal.Append("drive", {letter, Escape(spec)}, false)) return err;
  }
  const DiskPath text = textFile.IsHost() ? DiskPath::Host(AbsoluteHostPath(textFile.Text())) : textFile;
  if (int err = journal.Append("text", {EncodePath(text)}, false)) return err;
  return 0;
}

/// A file of the journaled run opened for writing: the first write, cut or copy into it is
/// recorded before it happens, and closing it records the state it was left in.
class JournalFile final : public host::FileDecorator {
 public:
  JournalFile(JournalDisk& disk, DiskPath path, std::unique_ptr<host::DosFile> file, bool announced)
      : FileDecorator(std::move(file), disk),
        disk_(disk),
        path_(std::move(path)),
        announced_(announced),
        changed_(announced) {}

  /// Makes sure the journal knows before the file changes.
  int Announce() {
    if (announced_) return 0;
    if (int err = disk_.BeforeFileChange(path_)) return err;
    announced_ = changed_ = true;
    return 0;
  }

  host::IoResult Write(const char* buffer, size_t size) override {
    if (int err = Announce()) return {0, err};
    return FileDecorator::Write(buffer, size);
  }
  int Truncate() override {
    if (int err = Announce()) return err;
    return FileDecorator::Truncate();
  }
  host::CopyResult CopyTo(host::DosFile& destination) override {
    // Both ends unwrapped, so that the disk's own copy (in the kernel) does the work.
    if (JournalFile* to = OfThisLayer<JournalFile>(destination))
      if (int err = to->Announce()) return {0, err, true};
    return FileDecorator::CopyTo(destination);
  }
  int Close() override {
    if (changed_) {
      host::StampResult stamp = Below().Stamp();
      int err = Below().Close();
      if (stamp.Ok()) disk_.AfterFileChange(path_, stamp.Stamp);
      changed_ = false;
      return err;
    }
    return Below().Close();
  }

 private:
  JournalDisk& disk_;
  DiskPath path_;
  bool announced_;
  bool changed_;
};

/// A replacement of the journaled run: placing it records the state it left the target in.
class JournalReplacement final : public host::Replacement {
 public:
  JournalReplacement(JournalDisk& disk, DiskPath target, std::unique_ptr<host::Replacement> inner, bool unnamed)
      : disk_(disk), target_(std::move(target)), inner_(std::move(inner)), unnamed_(unnamed) {}
  host::DosFile& File() override { return inner_->File(); }
  const DiskPath& Name() const override { return inner_->Name(); }
  int Complete() override { return inner_->Complete(); }
  int Place(bool lasting) override {
    const int err = inner_->Place(lasting);
    disk_.AfterFileChange(target_);
    if (err == 0 && !unnamed_) disk_.Gone(inner_->Name());
    return err;
  }

 private:
  JournalDisk& disk_;
  DiskPath target_;
  std::unique_ptr<host::Replacement> inner_;
  bool unnamed_;  // the new file had no name of its own: nothing went
};

const DiskPath& JournalDisk::Named(const DiskPath& path) {
  const std::string key = PathKey(below_, path);
  auto it = names_.find(key);
  if (it == names_.end()) {
    // Host paths are kept absolute, so that an undo from anywhere finds them; an entry that
    // exists is named as its folder lists it, so that an undo that makes it again gives it its
    // own name, letter case included.
    // A DOS path is named from its drive's root, without "." or ".." names.
    DiskPath named = path.IsHost()         ? DiskPath::Host(AbsoluteHostPath(path.Text()))
                     : current_ != nullptr ? DiskPath(current_->Complete(path.Text()))
                                           : path;
    if (!named.IsHost()) named = DiskPath(Folded(named.Text()));
    if (!path.IsHost()) {
      if (std::optional<host::DosEntry> entry = EntryOf(below_, path); entry && !entry->HostName.empty()) {
        const std::string sjis = host::Utf8ToSjis(entry->HostName);
        if (host::SjisToHostText(sjis) == entry->HostName) {
          std::string text = named.Text();
          while (!text.empty() && (text.back() == '\\' || text.back() == '/')) text.pop_back();
          named = DiskPath(std::string(host::DirectoryPart(text)) + sjis);
        }
      }
    }
    it = names_.emplace(key, std::move(named)).first;
  }
  return it->second;
}

int JournalDisk::BeforeFileChange(const DiskPath& path) {
  const DiskPath& named = Named(path);
  const std::string field = EncodePath(named);
  const std::string key = PathKey(below_, path);
  // A record that protects what was there before reaches the disk before the change; one
  // about a file the run made itself needs only to survive the program.
  if (auto seen = filesSeen_.find(key); seen != filesSeen_.end())
    return journal_.Append("change", {field}, seen->second);
  bool existed = false;
  int err = 0;
  if (host::OpenResult old = below_.Open(path, host::OpenMode::kRead); old.File) {
    err = journal_.AppendContent(named, *old.File);
    existed = true;
  } else if (old.Error == ENOENT || old.Error == ENOTDIR) {
    err = journal_.Append("new-file", {field}, false);
  } else {
    // A file the journal cannot read cannot be put back: the change is refused.
    err = old.Error;
  }
  if (err == 0) filesSeen_.emplace(key, existed);
  return err;
}

void JournalDisk::AfterFileChange(const DiskPath& path) {
  host::StampResult stamp = below_.Stamp(path);
  if (stamp.Ok()) {
    AfterFileChange(path, stamp.Stamp);
  } else {
    journal_.Append("gone", {EncodePath(Named(path))}, false);
  }
}

void JournalDisk::AfterFileChange(const DiskPath& path, const host::FileStamp& stamp) {
  journal_.Append("stamp", StampFields(EncodePath(Named(path)), stamp), false);
}

host::OpenResult JournalDisk::Open(const DiskPath& path, host::OpenMode mode) {
  host::OpenResult opened = below_.Open(path, mode);
  if (!opened.File || mode == host::OpenMode::kRead) return opened;
  return {std::make_unique<JournalFile>(*this, path, std::move(opened.File), false), 0};
}

host::OpenResult JournalDisk::Create(const DiskPath& path) {
  // A name the disk would refuse is passed on without a record.
  if (!path.IsHost() && host::HasWildcard(LastName(path))) return below_.Create(path);
  // Nor is one the disk refuses for what it is: a folder, a read-only file.
  if (std::optional<host::DosEntry> entry = EntryOf(below_, path);
      entry && (entry->Attribute & (host::attribute::kDirectory | host::attribute::kReadOnly)))
    return below_.Create(path);
  if (int err = BeforeFileChange(path)) return {nullptr, err};
  host::OpenResult created = below_.Create(path);
  if (!created.File) {
    AfterFileChange(path);
    return created;
  }
  return {std::make_unique<JournalFile>(*this, path, std::move(created.File), true), 0};
}

int JournalDisk::Delete(const DiskPath& path) {
  std::optional<host::DosEntry> entry = EntryOf(below_, path);
  if (!entry || (entry->Attribute & (host::attribute::kDirectory | host::attribute::kReadOnly)))
    return below_.Delete(path);
  if (int err = BeforeFileChange(path)) return err;
  int err = below_.Delete(path);
  AfterFileChange(path);
  return err;
}

int JournalDisk::MakeDirectory(const DiskPath& path) {
  // Only a folder that is not there yet is new; for any other the disk refuses.
  if (below_.Stamp(path).Ok()) return below_.MakeDirectory(path);
  const std::string key = PathKey(below_, path);
  if (!foldersSeen_.contains(key)) {
    if (int err = journal_.Append("new-folder", {EncodePath(Named(path))}, false)) return err;
    foldersSeen_.insert(key);
  }
  const int err = below_.MakeDirectory(path);
  if (err != 0) journal_.Append("gone", {EncodePath(Named(path))}, false);
  return err;
}

int JournalDisk::RemoveDirectory(const DiskPath& path) {
  if (!IsFolder(below_, path)) return below_.RemoveDirectory(path);
  const std::string key = PathKey(below_, path);
  if (!foldersSeen_.contains(key)) {
    if (int err = journal_.Append("old-folder", {EncodePath(Named(path))}, true)) return err;
    foldersSeen_.insert(key);
  }
  return below_.RemoveDirectory(path);
}

int JournalDisk::Replace(const DiskPath& from, const DiskPath& to) {
  if (int err = BeforeFileChange(to)) return err;
  if (int err = BeforeFileChange(from)) return err;
  int err = below_.Replace(from, to);
  AfterFileChange(to);
  AfterFileChange(from);
  return err;
}

host::ReplacementResult JournalDisk::BeginReplacement(const DiskPath& target, std::string_view tempName) {
  // A target the disk refuses for what it is leaves no record.
  if (std::optional<host::DosEntry> entry = EntryOf(below_, target);
      entry && (entry->Attribute & (host::attribute::kDirectory | host::attribute::kReadOnly)))
    return below_.BeginReplacement(target, tempName);
  if (int err = BeforeFileChange(target)) {
    host::ReplacementResult refused;
    refused.Error = err;
    refused.Name = target;
    return refused;
  }
  // Until the new file is named below, an undo knows only that one is being made beside the
  // target, and looks for it there.
  if (!tempName.empty()) {
    // An entry that stands under the new file's name is replaced by it: its content first.
    const std::string& text = target.Text();
    const DiskPath beside = target.IsHost()
                                ? DiskPath::Host(text.substr(0, text.rfind('/') + 1) + std::string(tempName))
                                : DiskPath(std::string(host::DirectoryPart(text)) + std::string(tempName));
    if (std::optional<std::string> link = LinkAt(below_, beside)) {
      // A link under that name is removed, never written through: the journal keeps the link.
      if (int err = journal_.Append("old-link", {EncodePath(Named(beside)), Escape(*link)}, true)) {
        host::ReplacementResult refused;
        refused.Error = err;
        refused.Name = beside;
        return refused;
      }
    } else if (below_.Stamp(beside).Ok())
      if (int err = BeforeFileChange(beside)) {
        host::ReplacementResult refused;
        refused.Error = err;
        refused.Name = beside;
        return refused;
      }
  }
  if (int err = journal_.Append("replacing", {EncodePath(Named(target)), Escape(tempName)}, false)) {
    host::ReplacementResult refused;
    refused.Error = err;
    refused.Name = target;
    return refused;
  }
  host::ReplacementResult made = below_.BeginReplacement(target, tempName);
  if (!made.File) return made;
  // A new file without a name leaves nothing to undo but the target, which has its record.
  if (!made.Unnamed) {
    journal_.Append("new-file", {EncodePath(Named(made.Name))}, false);
    filesSeen_.emplace(PathKey(below_, made.Name), false);
  }
  made.File = std::make_unique<JournalReplacement>(*this, target, std::move(made.File), made.Unnamed);
  return made;
}

void JournalDisk::Gone(const DiskPath& path) { journal_.Append("gone", {EncodePath(Named(path))}, false); }

}  // namespace kolu::tools
