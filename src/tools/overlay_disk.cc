/*
 * Lets a run work on a disk without changing it: a name the run changes gets an entry with what
 * was there before and what is there now, and lookups ask these entries first and the disk below
 * second. Paths become keys through KeyOf, KindOf tells what a key is at present, and changes go
 * through Touch, which makes the entry. A file handle reads the disk below until its first write
 * or cut, when Own loads the content that the entry and its handles then share. The counter
 * changes_ ties cached folder listings to the state they were made from. ListingRunner treats
 * commands alike, noting them as shell lines in place of starting them.
 */
#include "tools/overlay_disk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/disk/dos_names.h"
#include "tools/disk_keys.h"

namespace kolu::tools {
namespace {

using host::DiskPath;
using Kind = OverlayEntry::Kind;

// Overlay files carry stamps of their own device, so that no stamp of the disk below matches.
constexpr uint64_t kOverlayDevice = ~uint64_t{0};

// RemoveDirectory asks this first, so that a root, "." or ".." is refused before its kind is
// looked up. A host path gets false here whatever its last name is.
bool IsRootOrDot(const DiskPath& path) {
  if (path.IsHost()) return false;
  const std::string last = LastName(path);
  return last.empty() || last == "." || last == "..";
}

// One word of a command line as a shell takes it back: as it is when it holds only plain
// characters, else in single quotes.
std::string ShellWord(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789_-+=/.,:@%") == std::string::npos;
  if (plain) return word;
  // Nothing can be escaped inside single quotes, so a quote in the word closes them, adds an
  // escaped quote and opens them again: it's becomes 'it'\''s'. An empty word comes this way too
  // and gives '', which keeps its place among the arguments.
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

/// An open file of the dry run. Until its first change it reads the file of the disk below;
/// the first write or cut loads the file into the overlay, and from then on every handle on
/// that entry sees the same content.
class OverlayFile final : public host::DosFile {
 public:
  // A handle has either below_ or content_ set, and that choice decides where its calls go. This
  // constructor starts on the disk below; Own later switches the handle over, once and for good.
  OverlayFile(OverlayDisk& disk, std::string key, DiskPath path, std::unique_ptr<host::DosFile> below, bool writable)
      : disk_(disk), key_(std::move(key)), path_(std::move(path)), below_(std::move(below)), writable_(writable) {}
  // For an entry whose content is already in the overlay: the handle shares it from the start, at
  // position 0, and Own has nothing left to do.
  OverlayFile(OverlayDisk& disk, std::string key, DiskPath path, std::shared_ptr<OverlayContent> content, bool writable)
      : disk_(disk), key_(std::move(key)), path_(std::move(path)), content_(std::move(content)), writable_(writable) {}

  const std::string& Key() const { return key_; }

  host::IoResult Read(char* buffer, size_t size) override {
    if (below_) return below_->Read(buffer, size);
    // position_ counts only once content_ is in use; before that the handle below keeps its own
    // position.
    host::IoResult got = ReadAt(position_, buffer, size);
    position_ += got.Count;
    return got;
  }

  host::IoResult Write(const char* buffer, size_t size) override {
    if (!writable_) return {0, EACCES};
    // Own must come before position_ is used, since it is Own that takes the position over from
    // the handle below.
    if (int err = Own()) return {0, err};
    if (int err = content_->Write(static_cast<size_t>(position_), buffer, size)) return {0, err};
    position_ += static_cast<int64_t>(size);
    Changed();
    return {static_cast<int64_t>(size), 0};
  }

  host::IoResult ReadAt(int64_t offset, char* buffer, size_t size) override {
    if (below_) return below_->ReadAt(offset, buffer, size);
    if (offset < 0) return {0, EINVAL};
    const int64_t n = content_->Read(static_cast<size_t>(offset), buffer, size);
    // The content reports a failure as a negative errno value, which is turned into the positive
    // code that IoResult carries.
    if (n < 0) return {0, static_cast<int>(-n)};
    return {n, 0};
  }

  host::StampResult Stamp() override {
    if (below_) return below_->Stamp();
    OverlayEntry* entry = disk_.Find(key_);
    // The name may have been deleted, or created or replaced with other content, while this handle
    // stayed open. The handle then still works on its old content, but it is reported as unlinked,
    // with id and version 0.
    const bool unlinked = entry == nullptr || entry->Content != content_;
    const OverlayEntry* shown = unlinked ? nullptr : entry;
    return {{kOverlayDevice, shown ? shown->Id : 0, static_cast<int64_t>(content_->size()), shown ? shown->Version : 0},
            0,
            unlinked};
  }

  host::IoResult Seek(int64_t offset, host::SeekFrom from) override {
    if (below_) return below_->Seek(offset, from);
    const int64_t base = from == host::SeekFrom::kStart     ? 0
                         : from == host::SeekFrom::kCurrent ? position_
                                                            : static_cast<int64_t>(content_->size());
    // A position past the end is accepted; one before the start is refused and leaves the position
    // where it was. With 3 bytes of content, -4 from the end gives -1 and EINVAL.
    if (base + offset < 0) return {0, EINVAL};
    position_ = base + offset;
    return {position_, 0};
  }

  int Truncate() override {
    if (!writable_) return EACCES;
    if (int err = Own()) return err;
    // The cut is made at the current position, so a caller seeks to the wanted size first.
    if (int err = content_->Resize(static_cast<size_t>(position_))) return err;
    Changed();
    return 0;
  }

  host::CopyResult CopyTo(host::DosFile& destination) override {
    return host::CopyThroughBuffer(*this, destination, size_t{1} << 20);
  }

  // Changes live in the overlay alone, so there is nothing to flush to the disk below.
  int Sync() override { return 0; }

  int Close() override {
    if (closed_) return EBADF;
    closed_ = true;
    // After Own this pointer is empty, as the handle below was closed there, so that handle is not
    // closed twice.
    if (below_) return below_->Close();
    return 0;
  }

 private:
  // The first change: the file of the disk below comes into the overlay, at the same position.
  int Own() {
    if (!below_) return 0;
    // A seek by 0 from the current place moves nothing and only asks where the handle stands.
    // Materialize reads through another handle, so on an error this one goes on reading the disk
    // below from the same place.
    host::IoResult at = below_->Seek(0, host::SeekFrom::kCurrent);
    if (!at.Ok()) return at.Error;
    OverlayEntry& entry = disk_.Touch(key_, path_);
    if (int err = disk_.Materialize(entry, path_)) return err;
    // If another handle loaded the file earlier, Materialize returned at once and this is that
    // handle's content, so both now write to the same bytes.
    content_ = entry.Content;
    position_ = at.Count;
    below_->Close();
    below_.reset();
    return 0;
  }

  void Changed() {
    ++disk_.changes_;
    // A handle whose name has since been given other content must not raise the version of the
    // file that is there now, hence the comparison. changes_ goes up in either case, which at
    // worst makes a listing be built again.
    if (OverlayEntry* entry = disk_.Find(key_); entry != nullptr && entry->Content == content_) ++entry->Version;
  }

  OverlayDisk& disk_;
  std::string key_;
  DiskPath path_;
  std::unique_ptr<host::DosFile> below_;
  std::shared_ptr<OverlayContent> content_;
  int64_t position_ = 0;
  bool writable_;
  bool closed_ = false;
};

namespace {

// A DOS path needs a drive letter and a separator after the colon: C:\A.TXT is rooted, while
// C:A.TXT and \A.TXT are not, since they depend on the current directory or drive. Only rooted
// paths may enter the two caches.
bool Rooted(const DiskPath& path) {
  const std::string& text = path.Text();
  return path.IsHost() ? !text.empty() && text[0] == '/'
                       : text.size() >= 3 && host::DriveIndex(text) >= 0 && (text[2] == '\\' || text[2] == '/');
}

}  // namespace

std::optional<host::DosEntry> OverlayDisk::BelowEntry(const DiskPath& path) {
  // The disk below does not change under a dry run: what it holds at a path from a root is
  // asked once.
  if (!Rooted(path)) return EntryOf(below_, path);
  // The letter in front keeps a host path and a DOS path with the same text apart.
  const std::string cacheKey = (path.IsHost() ? "H" : "D") + path.Text();
  if (auto found = belowEntries_.find(cacheKey); found != belowEntries_.end()) return found->second;
  // The cache is emptied whole when full, which costs only new questions to the disk below.
  // Results are handed out by value, so no caller holds a reference into it. An absent name is
  // remembered too, as an empty optional.
  if (belowEntries_.size() >= 65536) belowEntries_.clear();
  return belowEntries_.emplace(cacheKey, EntryOf(below_, path)).first->second;
}

std::string OverlayDisk::KeyOf(const DiskPath& path) {
  // A path from a root names the same entry all run long (the disk below does not change
  // under a dry run): its key is made once. Others depend on the current directory.
  if (!Rooted(path)) return PathKey(below_, path);
  const std::string cacheKey = (path.IsHost() ? "H" : "D") + path.Text();
  if (auto found = keys_.find(cacheKey); found != keys_.end()) return found->second;
  if (keys_.size() >= 65536) keys_.clear();
  return keys_.emplace(cacheKey, PathKey(below_, path)).first->second;
}

// The pointer stays good while other entries are added, because std::map does not move its nodes
// and nothing here erases an entry: a deleted name keeps its entry, marked kAbsent.
OverlayEntry* OverlayDisk::Find(const std::string& key) {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

// Gives the entry of a key, making it on first use with Before taken from the disk below. Before
// is not set again later, so a file deleted and created anew still counts as one that was there.
// The caller sets the new state itself.
OverlayEntry& OverlayDisk::Touch(const std::string& key, const DiskPath& path) {
  // Whoever touches an entry changes it next.
  ++changes_;
  if (OverlayEntry* entry = Find(key)) return *entry;
  OverlayEntry entry;
  entry.Path = path;
  entry.Parent = ParentKey(key);
  entry.Id = nextId_++;
  if (std::optional<std::string> host = below_.Resolve(path)) {
    // When the host path has no slash, rfind gives npos, which plus 1 wraps to 0, so the whole
    // text is taken.
    entry.HostName = host->substr(host->rfind('/') + 1);
  } else {
    entry.HostName = host::SjisToHostText(LastName(path));
  }
  // What the disk below holds there.
  if (std::optional<host::DosEntry> below = BelowEntry(path)) {
    const bool folder = (below->Attribute & host::attribute::kDirectory) != 0;
    entry.Before = folder ? Kind::kFolder : Kind::kFile;
    entry.SizeBefore = folder ? 0 : below_.Stamp(path).Stamp.Size;
    entry.Attribute = below->Attribute;
  }
  // A new entry starts out as unchanged; a caller that stops at a later check leaves it so.
  entry.Now = entry.Before;
  return entries_.emplace(key, std::move(entry)).first->second;
}

Kind OverlayDisk::KindOf(const std::string& key, const DiskPath& path) {
  if (OverlayEntry* entry = Find(key)) return entry->Now;
  // Inside a folder that the run removed or never had, nothing exists.
  for (std::string parent = ParentKey(key); !parent.empty() && parent != "/"; parent = ParentKey(parent)) {
    if (OverlayEntry* folder = Find(parent)) {
      if (folder->Now != Kind::kFolder) return Kind::kAbsent;
      if (folder->Before != Kind::kFolder) return Kind::kAbsent;
      break;
    }
  }
  std::optional<host::DosEntry> below = BelowEntry(path);
  if (!below) return Kind::kAbsent;
  return (below->Attribute & host::attribute::kDirectory) ? Kind::kFolder : Kind::kFile;
}

// Makes the entry a file with content of its own. The bytes are gathered in a separate object and
// put into the entry only after the last read, so an error on the way leaves the entry as it was.
// An entry that already has content returns at once, which keeps the changes made to it.
int OverlayDisk::Materialize(OverlayEntry& entry, const DiskPath& path) {
  if (entry.Content && entry.Now == Kind::kFile) return 0;
  auto content = std::make_shared<OverlayContent>(store_);
  if (entry.Now == Kind::kFile) {
    host::OpenResult file = below_.Open(path, host::OpenMode::kRead);
    if (!file.File) return file.Error;
    char buffer[65536];
    for (;;) {
      host::IoResult got = file.File->Read(buffer, sizeof buffer);
      if (!got.Ok()) return got.Error;
      if (got.Count == 0) break;
      // Writing at the current size appends, so each block of up to 65536 bytes lands right behind
      // the one before.
      if (int err = content->Write(content->size(), buffer, static_cast<size_t>(got.Count))) return err;
    }
  }
  entry.Content = std::move(content);
  entry.Now = Kind::kFile;
  ++entry.Version;
  return 0;
}

bool OverlayDisk::Refused(const DiskPath& path) {
  if (path.IsHost() || below_.Resolve(path)) return false;
  // A disk that names the host place of its drive's root but not of this path keeps the path
  // from the host (a link that leads out of the drive): no name can be made there.
  const int drive = host::DriveIndex(path.Text());
  const DiskPath root = drive >= 0 ? DiskPath(std::string(1, static_cast<char>('A' + drive)) + ":\\") : DiskPath("\\");
  return below_.Resolve(root).has_value();
}

bool OverlayDisk::ParentExists(const std::string& key, const DiskPath& path) {
  std::optional<DiskPath> parent = ParentPath(path);
  // A path with no parent has no folder to look up; a host path then passes, and a DOS path passes
  // if the disk below can resolve it.
  if (!parent) return below_.Resolve(path).has_value() || path.IsHost();
  return KindOf(ParentKey(key), *parent) == Kind::kFolder;
}

host::OpenResult OverlayDisk::Open(const DiskPath& path, host::OpenMode mode) {
  const std::string key = KeyOf(path);
  const bool writable = mode != host::OpenMode::kRead;
  if (OverlayEntry* entry = Find(key)) {
    if (entry->Now == Kind::kAbsent) return {nullptr, ENOENT};
    if (entry->Now == Kind::kFolder) return {nullptr, EACCES};
    if (writable && (entry->Attribute & host::attribute::kReadOnly)) return {nullptr, EACCES};
    // An entry without content falls through to the disk below, which still holds its bytes.
    if (entry->Content) return {std::make_unique<OverlayFile>(*this, key, path, entry->Content, writable), 0};
  } else if (KindOf(key, path) == Kind::kAbsent) {
    return {nullptr, ENOENT};
  }
  // The disk below is first asked with the mode the caller wants, so that its own refusal and
  // error code come back unchanged.
  host::OpenResult below = below_.Open(path, mode);
  if (!below.File) return below;
  // On a medium that can only be read the file's own writes fail, as they would in the run.
  if (writable && below_.ReadOnlyMedium(path)) return below;
  if (writable) {
    // The file below is read only, through a handle of its own.
    below.File->Close();
    below = below_.Open(path, host::OpenMode::kRead);
    if (!below.File) return below;
  }
  return {std::make_unique<OverlayFile>(*this, key, path, std::move(below.File), writable), 0};
}

// The order of the checks decides which error is seen: a missing folder on a read-only medium
// gives ENOENT, not EROFS. The entry is touched only after them, because its attribute is needed
// for the last one.
host::OpenResult OverlayDisk::Create(const DiskPath& path) {
  const std::string key = KeyOf(path);
  if (!path.IsHost() && host::HasWildcard(LastName(path))) return {nullptr, ENOENT};
  const Kind kind = KindOf(key, path);
  if (kind == Kind::kFolder) return {nullptr, EACCES};
  if (kind == Kind::kAbsent && (Refused(path) || !ParentExists(key, path))) return {nullptr, ENOENT};
  if (below_.ReadOnlyMedium(path)) return {nullptr, EROFS};
  OverlayEntry& entry = Touch(key, path);
  // The attribute counts only while the entry is a file. Replace can move a read-only file away
  // and leave its old attribute on the absent entry, and a new file may still be created under
  // that name.
  if (entry.Now == Kind::kFile && (entry.Attribute & host::attribute::kReadOnly)) return {nullptr, EACCES};
  entry.Now = Kind::kFile;
  // New content is made in place of emptying the old, so handles already open on the old content
  // keep it and report themselves as unlinked.
  entry.Content = std::make_shared<OverlayContent>(store_);
  entry.Attribute = host::attribute::kArchive;
  ++entry.Version;
  return {std::make_unique<OverlayFile>(*this, key, path, entry.Content, true), 0};
}

int OverlayDisk::Delete(const DiskPath& path) {
  const std::string key = KeyOf(path);
  if (!path.IsHost() && host::HasWildcard(LastName(path))) return ENOENT;
  const Kind kind = KindOf(key, path);
  if (kind == Kind::kAbsent) return ENOENT;
  if (kind == Kind::kFolder) return EACCES;
  if (below_.ReadOnlyMedium(path)) return EROFS;
  OverlayEntry& entry = Touch(key, path);
  if (entry.Attribute & host::attribute::kReadOnly) return EACCES;
  // The entry stays, marked absent, to hide the file that the disk below still has. Open handles
  // keep the content alive through their own shared pointers.
  entry.Now = Kind::kAbsent;
  entry.Content.reset();
  return 0;
}

int OverlayDisk::MakeDirectory(const DiskPath& path) {
  const std::string key = KeyOf(path);
  if (!path.IsHost() && host::HasWildcard(LastName(path))) return ENOENT;
  if (KindOf(key, path) != Kind::kAbsent) return EEXIST;
  if (Refused(path) || !ParentExists(key, path)) return ENOENT;
  if (below_.ReadOnlyMedium(path)) return EROFS;
  OverlayEntry& entry = Touch(key, path);
  entry.Now = Kind::kFolder;
  entry.Attribute = host::attribute::kDirectory;
  entry.Content.reset();
  return 0;
}

int OverlayDisk::RemoveDirectory(const DiskPath& path) {
  const std::string key = KeyOf(path);
  if (IsRootOrDot(path) || !ParentPath(path)) return EACCES;
  const Kind kind = KindOf(key, path);
  if (kind == Kind::kAbsent) return ENOENT;
  if (kind != Kind::kFolder) return ENOTDIR;
  // The listing shows the overlay's state, so a folder whose files were all deleted in this run
  // counts as empty although the disk below still holds them.
  for (const host::DosEntry& child : ListFolder(key, path))
    if (child.Name != "." && child.Name != "..") return ENOTEMPTY;
  if (below_.ReadOnlyMedium(path)) return EROFS;
  OverlayEntry& entry = Touch(key, path);
  entry.Now = Kind::kAbsent;
  return 0;
}

int OverlayDisk::Replace(const DiskPath& from, const DiskPath& to) {
  const std::string fromKey = KeyOf(from), toKey = KeyOf(to);
  if (KindOf(fromKey, from) != Kind::kFile) return ENOENT;
  const Kind target = KindOf(toKey, to);
  if (target == Kind::kFolder) return EISDIR;
  if (target == Kind::kAbsent && (Refused(to) || !ParentExists(toKey, to))) return ENOENT;
  if (below_.ReadOnlyMedium(to)) return EROFS;
  OverlayEntry& source = Touch(fromKey, from);
  // The content must be in memory or scratch before the move, since the disk below knows it only
  // under the old name.
  if (int err = Materialize(source, from)) return err;
  std::shared_ptr<OverlayContent> content = source.Content;
  OverlayEntry& destination = Touch(toKey, to);
  if (destination.Now == Kind::kFile && (destination.Attribute & host::attribute::kReadOnly)) return EACCES;
  if (fromKey == toKey) return 0;
  // Find again: the map may have grown since.
  OverlayEntry& moved = entries_.at(fromKey);
  moved.Now = Kind::kAbsent;
  moved.Content.reset();
  destination.Now = Kind::kFile;
  destination.Content = std::move(content);
  // Of the old target's attributes only hidden survives: a hidden system file comes out as hidden
  // and archive. The attributes of the source are not carried over.
  destination.Attribute = host::attribute::kArchive | (destination.Attribute & host::attribute::kHidden);
  ++destination.Version;
  return 0;
}

// Sets AtTarget and Name along with the error, so that the caller can tell it was the target that
// was refused.
host::ReplacementResult OverlayDisk::BeginReplacement(const DiskPath& target, std::string_view tempName) {
  // The new file and its placing are the overlay's own Create and Replace; what the disk below
  // refuses at the target is refused first, as it would be.
  if (Refused(target)) {
    host::ReplacementResult refused;
    refused.Error = ENOENT;
    refused.AtTarget = true;
    refused.Name = target;
    return refused;
  }
  return Disk::BeginReplacement(target, tempName);
}

host::StampResult OverlayDisk::Stamp(const DiskPath& path) {
  const std::string key = KeyOf(path);
  if (OverlayEntry* entry = Find(key)) {
    if (entry->Now == Kind::kAbsent) return {{}, ENOENT};
    // A folder that was there before keeps the stamp of the disk below; one made by the run gets
    // an overlay stamp with its own id and size 0.
    if (entry->Now == Kind::kFolder && entry->Before == Kind::kFolder) return below_.Stamp(path);
    if (entry->Now == Kind::kFolder) return {{kOverlayDevice, entry->Id, 0, entry->Version}, 0};
    if (entry->Content)
      return {{kOverlayDevice, entry->Id, static_cast<int64_t>(entry->Content->size()), entry->Version}, 0};
  } else if (KindOf(key, path) == Kind::kAbsent) {
    return {{}, ENOENT};
  }
  return below_.Stamp(path);
}

// Compares keys, so a name in another case matches when it leads to the same key. A handle passed
// straight through from a read-only medium is not an OverlayFile and gives false.
bool OverlayDisk::SameFile(host::DosFile& file, const DiskPath& path) {
  auto* overlay = dynamic_cast<OverlayFile*>(&file);
  if (overlay == nullptr) return false;
  const std::string key = KeyOf(path);
  return overlay->Key() == key && KindOf(key, path) == Kind::kFile;
}

host::DosEntry OverlayDisk::AddedEntry(const OverlayEntry& entry) {
  host::DosEntry added;
  added.HostName = entry.HostName;
  // The name as the run gave it is used if it is a DOS name once in upper case, else the host's
  // name. A file created as a.txt is listed as A.TXT.
  std::string sjis = host::IsDosName(host::UpperDosName(LastName(entry.Path))) ? LastName(entry.Path) : entry.HostName;
  added.Name = host::UpperDosName(sjis);
  added.Attribute = entry.Attribute;
  added.Size = entry.Content ? static_cast<uint32_t>(entry.Content->size()) : 0;
  // An identity of its own, so that a walk over the tree reads each new folder once.
  added.Device = kOverlayDevice;
  added.Inode = entry.Id;
  return added;
}

const std::vector<host::DosEntry>& OverlayDisk::ListFolder(const std::string& folderKey, const DiskPath& folder) {
  // Listed again only after the overlay changed.
  Listed& cached = listings_[folderKey];
  // The stored number is one higher than the counter, so a fresh Listed with 0 cannot match, even
  // before the first change when the counter is 0. The returned reference holds the listing only
  // until this folder is listed again.
  if (cached.Changes == changes_ + 1) return cached.Entries;
  cached.Entries = MakeListing(folderKey, folder);
  cached.Changes = changes_ + 1;
  return cached.Entries;
}

std::vector<host::DosEntry> OverlayDisk::MakeListing(const std::string& folderKey, const DiskPath& folder) {
  std::vector<host::DosEntry> listed;
  OverlayEntry* self = Find(folderKey);
  const bool below = self == nullptr || self->Before == Kind::kFolder;
  std::string pattern = folder.Text();
  const char separator = folder.IsHost() ? '/' : '\\';
  // A text ending in a colon gets no separator: C: becomes C:*.*, the current directory of the
  // drive, where C:\*.* would be its root.
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/' && pattern.back() != ':')
    pattern += separator;
  const DiskPath all = folder.IsHost() ? DiskPath::Host(pattern + "*.*") : DiskPath(pattern + "*.*");
  // A folder the run made has no counterpart below to supply "." and "..", so they are asked for
  // here; for others the search below tells whether they belong.
  bool dots = self != nullptr && self->Before != Kind::kFolder;
  if (below && KindOf(folderKey, folder) == Kind::kFolder) {
    host::DosSearch search;
    for (bool found = below_.FindFirst(all, host::attribute::kAll, search); found; found = host::FindNext(search)) {
      host::DosEntry entry = search.Found;
      if (entry.Name == "." || entry.Name == "..") {
        dots = true;
        continue;
      }
      const std::string key = folderKey + "/" + host::UpperAscii(entry.HostName);
      if (const OverlayEntry* changed = Find(key)) {
        // A deleted name is dropped here. One that was deleted and made again as a folder stays in
        // this pass and shows the folder's attribute.
        if (changed->Now == Kind::kAbsent) continue;
        entry.Attribute = changed->Attribute;
        entry.Size = changed->Content ? static_cast<uint32_t>(changed->Content->size()) : 0;
      }
      listed.push_back(std::move(entry));
    }
  }
  // What the run added to the folder: its keys follow the folder's own in the map.
  const std::string prefix = folderKey == "/" ? folderKey : folderKey + "/";
  for (auto it = entries_.lower_bound(prefix); it != entries_.end() && it->first.starts_with(prefix); ++it) {
    const OverlayEntry& entry = it->second;
    // The prefix also matches deeper entries, such as SUB/A/B under SUB/, and the parent test
    // leaves those out. Names that existed before were handled in the search below and would
    // otherwise appear twice.
    if (entry.Parent != folderKey || entry.Now == Kind::kAbsent || entry.Before != Kind::kAbsent) continue;
    listed.push_back(AddedEntry(entry));
  }
  std::sort(listed.begin(), listed.end(),
            [](const host::DosEntry& a, const host::DosEntry& b) { return a.Name < b.Name; });
  if (dots) {
    // Each goes to the front, so ".." is put in first and "." ends up before it.
    listed.insert(listed.begin(), {"..", host::attribute::kDirectory, 0});
    listed.insert(listed.begin(), {".", host::attribute::kDirectory, 0});
  }
  return listed;
}

bool OverlayDisk::FindFirst(const DiskPath& pattern, uint8_t attributes, host::DosSearch& search) {
  search = host::DosSearch{};
  const std::string& text = pattern.Text();
  const std::string dirText(pattern.IsHost() ? std::string_view(text).substr(0, text.rfind('/') + 1)
                                             : host::DirectoryPart(text));
  const std::string name = text.substr(dirText.size());
  if (name.empty()) return false;
  const DiskPath folder = pattern.IsHost() ? DiskPath::Host(dirText.empty() ? "." : dirText) : DiskPath(dirText);
  const std::string folderKey = KeyOf(folder);
  if (KindOf(folderKey, folder) != Kind::kFolder) return false;
  const bool wildcard = host::HasWildcard(name);
  const std::string upperHost = host::UpperAscii(host::SjisToHostText(name));
  const std::string upperDos = host::UpperDosName(name);
  const uint8_t special = host::attribute::kHidden | host::attribute::kSystem | host::attribute::kDirectory;
  if (!wildcard && name != "." && name != "..") {
    // One name: its own entry, overlay first, then the disk below; no listing.
    const std::string key = KeyOf(pattern);
    std::optional<host::DosEntry> found;
    if (const OverlayEntry* entry = Find(key)) {
      if (entry->Now != Kind::kAbsent) {
        std::optional<host::DosEntry> below;
        if (entry->Before != Kind::kAbsent) {
          const OverlayEntry* self = Find(folderKey);
          // The disk below is asked only if the folder itself was there before; a folder made by
          // the run has no entries below.
          if (self == nullptr || self->Before == Kind::kFolder) below = BelowEntry(pattern);
        }
        if (below) {
          below->Attribute = entry->Attribute;
          below->Size = entry->Content ? static_cast<uint32_t>(entry->Content->size()) : 0;
          found = below;
        } else if (entry->Before == Kind::kAbsent) {
          found = AddedEntry(*entry);
        }
      }
    } else if (KindOf(key, pattern) != Kind::kAbsent) {
      found = BelowEntry(pattern);
    }
    // Hidden, system and folder entries show only if asked for: with just hidden requested, a
    // hidden folder still has its folder bit left over and is passed over. Read-only and archive
    // do not matter here. The match goes into Pending, and FindNext hands it out.
    if (found && (found->Attribute & special & ~attributes) == 0) search.Pending.push_back(std::move(*found));
    return host::FindNext(search);
  }
  // Patterns come here, and so do the plain names "." and "..", which exist only in a listing.
  for (const host::DosEntry& entry : ListFolder(folderKey, folder)) {
    if (wildcard) {
      if (!host::MatchesPattern(entry.Name, name)) continue;
    } else if (entry.Name != upperDos && host::UpperAscii(entry.HostName) != upperHost) {
      continue;
    }
    if ((entry.Attribute & special & ~attributes) != 0) continue;
    search.Pending.push_back(entry);
  }
  return host::FindNext(search);
}

int ListingRunner::Run(const std::string& program, const std::vector<std::string>& arguments) {
  // The words as a POSIX shell would read them back: quoted where they need it.
  std::string line = ShellWord(program);
  for (const std::string& word : arguments) line += " " + ShellWord(word);
  Commands.push_back(line);
  return 0;
}

// Uses Find, not Touch, so asking adds no entry. An empty string means a file left with no bytes,
// while no value means there is no overlay content for that path.
std::optional<std::string> OverlayDisk::ChangedContent(const DiskPath& path) {
  OverlayEntry* entry = Find(KeyOf(path));
  if (entry == nullptr || entry->Now != Kind::kFile || !entry->Content) return std::nullopt;
  return entry->Content->Text();
}

}  // namespace kolu::tools
