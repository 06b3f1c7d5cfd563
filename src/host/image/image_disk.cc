/*
 * Carries out DOS file operations (open, create, delete, rename, search) on the FAT filesystem
 * inside a disk image. Locate first turns a path into a Place: the directory's first cluster, the
 * last name and a copy of its slot. The operation then checks that slot and hands the change to
 * the filesystem in fs_. Handles on one file share a node, kept in open_ under the slot's offset,
 * so an operation that moves or removes a slot has to update open_ too. Changes reach the image
 * for good through Commit, which flushes the FAT before it commits the store.
 */
#include "host/image/image_disk.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/disk/dos_names.h"
#include "host/image/image_file.h"

namespace kolu::host::image {
namespace {

// A DOS path without its drive letter: the drive is this one.
std::string_view WithoutDrive(std::string_view text) {
  // The letter and its colon are the two bytes dropped; a path without a drive passes unchanged.
  if (DriveIndex(text) >= 0) text.remove_prefix(2);
  return text;
}

bool RegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// The whole text is tried as a file first, so an image whose own name ends in ":2" can still be
// opened. Otherwise the part after the last colon has to be one or two digits: "disk.hdi:2" has 10
// characters with the colon at 8, and 10 - 8 = 2 passes the limit of 3. The outputs may be changed
// even when the result is false.
bool SplitImageSpec(const std::string& spec, std::string& file, int& partition) {
  file = spec;
  partition = 0;
  if (RegularFile(spec)) return true;
  size_t colon = spec.rfind(':');
  if (colon == std::string::npos || colon + 1 >= spec.size() || spec.size() - colon > 3) return false;
  for (size_t i = colon + 1; i < spec.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(spec[i]))) return false;
  file = spec.substr(0, colon);
  // At most two digits get here, so stoi cannot overflow.
  partition = std::stoi(spec.substr(colon + 1));
  // ":0" is refused, which leaves partition 0 to mean that the text named none.
  return partition >= 1 && RegularFile(file);
}

bool NamesImage(const std::string& spec) {
  std::string file;
  int partition = 0;
  return SplitImageSpec(spec, file, partition);
}

/// Where a DOS path leads inside the image.
struct ImageDisk::Place {
  uint32_t Directory = 0;       ///< the directory that holds (or would hold) the last name
  bool NamesDirectory = false;  ///< the path ends at a directory itself ("\", ".", "..")
  bool Root = false;            ///< ... at the root
  std::string Last;             ///< the last name, as written
  bool Found = false;
  DirSlot Slot;  ///< the entry of the last name, when found
};

// A caller may pass a store it already holds; without one the file is opened here. Even with a
// store, the spec has to name a regular file. On failure the result is nullptr and `error` holds
// the full message.
std::unique_ptr<ImageDisk> ImageDisk::Open(const std::string& spec, std::string& error,
                                           std::shared_ptr<ImageStore> store) {
  std::string file;
  int partition = 0;
  if (!SplitImageSpec(spec, file, partition)) {
    error = "kolu: " + spec + ": not an image file";
    return nullptr;
  }
  std::string why;
  if (!store) store = ImageStore::Open(file, why);
  if (!store) {
    error = "kolu: " + why;
    return nullptr;
  }
  LayoutResult layout = FindFilesystem(*store, partition);
  if (!layout.Error.empty()) {
    error = "kolu: " + spec + ": " + layout.Error;
    return nullptr;
  }
  // A reason the layout already gives for refusing writes is kept; the host's read-only file
  // supplies one when there is none.
  if (layout.Where.WriteRefusal.empty() && store->HostReadOnly())
    layout.Where.WriteRefusal = "the host lets kolu only read the file";
  // The disk object is built before mounting because the filesystem keeps a reference to the
  // volume it is given, which has to be the disk's own member and not a local one.
  std::unique_ptr<ImageDisk> disk(new ImageDisk(std::move(store), std::move(layout.Where)));
  disk->fs_ = FatFilesystem::Mount(disk->volume_, why);
  if (!disk->fs_) {
    error = "kolu: " + spec + ": " + why;
    return nullptr;
  }
  disk->spec_ = spec;
  return disk;
}

ImageDisk::~ImageDisk() = default;

// An empty string means success, here as in Commit and Remount.
std::string ImageDisk::FlushFilesystem() {
  if (int err = fs_->Flush())
    return "kolu: " + spec_ + ": the run's changes could not be put in place (" + std::string(std::strerror(err)) +
           "); the image is as it was";
  return {};
}

std::string ImageDisk::Commit() {
  // The FAT is held in memory until flushed. Committing the store first would put new directory
  // entries and data in the image beside an old FAT.
  if (std::string failure = FlushFilesystem(); !failure.empty()) return failure;
  if (int err = store_->Commit()) {
    if (err == ImageStore::kWrittenElsewhere)
      return "kolu: " + spec_ + ": another program wrote the image while the run had it; the run's changes " +
             "were not put in place, the image is as the other program left it";
    return "kolu: " + spec_ + ": the run's changes could not be put in place (" + std::string(std::strerror(err)) +
           "); the image is as it was";
  }
  return {};
}

// The new filesystem is mounted before anything is dropped, so when the mount fails the old one,
// its open files and its listings all stay as they were.
std::string ImageDisk::Remount() {
  std::string why;
  std::unique_ptr<FatFilesystem> fresh = FatFilesystem::Mount(volume_, why);
  if (!fresh) return "kolu: " + spec_ + ": after the program the image is no drive any more: " + why;
  // Files left open keep their own view; new opens see the filesystem as the program left it.
  open_.clear();
  // Versions are unique within one filesystem and a new one counts from 0 again, so an old listing
  // kept here could pass for a current one.
  listings_.clear();
  fs_ = std::move(fresh);
  return {};
}

// Callers ask this after their checks of the path and the entry, so a missing file on a
// write-protected image gives ENOENT, not EROFS, and before their first change to the volume.
int ImageDisk::WriteCheck() const { return volume_.WriteRefusal().empty() ? 0 : EROFS; }

// Walks the path from the root. A missing last name is no error: the result is 0 with Found false
// and Directory set, which is what Create and MakeDirectory build on. A missing directory on the
// way gives ENOENT, and a file in its place ENOTDIR.
int ImageDisk::Locate(const DiskPath& path, Place& place) {
  place = Place{};
  if (path.IsHost()) return ENOENT;
  // The first clusters of the directories entered so far, with 0 for the root at the bottom. For
  // "A\..\B" it goes {0}, {0, A's cluster}, {0}, so ".." is solved without reading the directory's
  // own ".." entry.
  std::vector<uint32_t> stack{0};
  std::vector<std::string> parts = SplitPathNames(WithoutDrive(path.Text()));
  int err = 0;
  // Every name but the last is a directory to enter.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string& name = parts[i];
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      // At the root ".." stays at the root, so the stack never runs empty.
      if (stack.size() > 1) stack.pop_back();
      continue;
    }
    const DirSlot* slot = fs_->Find(stack.back(), name, err);
    if (err != 0) return err;
    if (slot == nullptr) return ENOENT;
    if ((slot->Attribute() & attribute::kDirectory) == 0) return ENOTDIR;
    stack.push_back(slot->FirstCluster());
  }
  const std::string& last = parts.back();
  place.Last = last;
  if (last.empty() || last == "." || last == "..") {
    if (last == ".." && stack.size() > 1) stack.pop_back();
    place.NamesDirectory = true;
    place.Directory = stack.back();
    place.Root = stack.size() == 1;
    if (last.empty() && parts.size() > 1) {
      // "C:\DIR\" names DIR: the last name before the separator.
      for (size_t i = parts.size() - 1; i-- > 0;)
        if (!parts[i].empty()) {
          place.Last = parts[i];
          break;
        }
    }
    return 0;
  }
  place.Directory = stack.back();
  if (const DirSlot* slot = fs_->Find(place.Directory, last, err)) {
    // The slot is copied because the pointer leads into the directory's index, which the caller's
    // later writes change.
    place.Found = true;
    place.Slot = *slot;
  }
  return err;
}

// Marks an entry deleted, and the long-name pieces that stand before it (written by later
// systems, which expect them to go with their entry).
int ImageDisk::RemoveEntry(uint32_t directory, const DirSlot& slot) {
  // Frees no clusters: that is left to the caller, who knows whether an open handle still needs
  // them or another entry takes them over.
  int err = 0;
  const DirectoryIndex* dir = fs_->Directory(directory, err);
  if (dir == nullptr) return err;
  const std::vector<DirSlot>& slots = dir->Slots;
  size_t at = 0;
  // The index found has to lead back to this very slot; otherwise the marks below would hit some
  // other entry.
  if (!fs_->SlotIndex(slot.Offset, at) || at >= slots.size() || slots[at].Offset != slot.Offset) return EIO;
  // The offsets are collected before the first write, since writing a mark changes the index being
  // walked. With pieces in slots 3 and 4 and the entry in 5, the walk takes 4, then 3, and stops
  // at 2. Attribute 0Fh marks a long-name piece.
  std::vector<uint64_t> pieces;
  while (at-- > 0 && !slots[at].Unused() && slots[at].Attribute() == 0x0F) pieces.push_back(slots[at].Offset);
  // The entry goes first, so a failure further on leaves stray pieces behind but no file that was
  // meant to be gone.
  if (int failed = fs_->WriteSlotMark(slot.Offset, 0xE5)) return failed;
  for (uint64_t offset : pieces)
    if (int failed = fs_->WriteSlotMark(offset, 0xE5)) return failed;
  return 0;
}

// Gives the one node that all handles on a slot share, so they see the same size and clusters. The
// map does not keep nodes alive: once the last handle is gone the lock fails and a new node is
// made from `slot`. While a node lives, `slot` is not looked at.
std::shared_ptr<FileNode> ImageDisk::NodeOf(const DirSlot& slot) {
  auto it = open_.find(slot.Offset);
  if (it != open_.end())
    if (std::shared_ptr<FileNode> node = it->second.lock()) return node;
  auto node = std::make_shared<FileNode>(*fs_, slot);
  open_[slot.Offset] = node;
  return node;
}

std::optional<std::string> ImageDisk::Resolve(const DiskPath& /*path*/) {
  // An image's files have no host path of their own.
  return std::nullopt;
}

// A write mode on a volume that refuses writes is not turned down here; the refusal is passed on
// to the file object as its last argument.
OpenResult ImageDisk::Open(const DiskPath& path, OpenMode mode) {
  Place place;
  if (int err = Locate(path, place)) return {nullptr, err};
  if (place.NamesDirectory) return {nullptr, EACCES};
  if (HasWildcard(place.Last) || !place.Found) return {nullptr, ENOENT};
  const uint8_t attr = place.Slot.Attribute();
  if (attr & attribute::kDirectory) return {nullptr, EACCES};
  if (mode != OpenMode::kRead && (attr & attribute::kReadOnly)) return {nullptr, EACCES};
  return {OpenImageFile(NodeOf(place.Slot), mode, !volume_.WriteRefusal().empty()), 0};
}

// A new target whose name DOS cannot store is refused at the start, before any temporary file is
// written for it. Every other case, failed look-ups included, goes to the general method.
ReplacementResult ImageDisk::BeginReplacement(const DiskPath& target, std::string_view tempName) {
  Place place;
  ShortName name;
  if (Locate(target, place) == 0 && !place.Found && !place.NamesDirectory && !HasWildcard(place.Last) &&
      !ToShortName(place.Last, name)) {
    ReplacementResult refused;
    refused.Error = EACCES;
    refused.Name = target;
    refused.AtTarget = true;
    return refused;
  }
  return Disk::BeginReplacement(target, tempName);
}

OpenResult ImageDisk::CreateNew(const DiskPath& path) { return Create(path, true); }

OpenResult ImageDisk::Create(const DiskPath& path) { return Create(path, false); }

OpenResult ImageDisk::Create(const DiskPath& path, bool onlyNew) {
  Place place;
  if (int err = Locate(path, place)) return {nullptr, err};
  if (onlyNew && (place.Found || place.NamesDirectory)) return {nullptr, EEXIST};
  if (place.NamesDirectory) return {nullptr, EACCES};
  if (HasWildcard(place.Last)) return {nullptr, ENOENT};
  // An existing file keeps its slot, name and attributes and is emptied through its shared node,
  // so other open handles meet the change as well.
  if (place.Found) {
    const uint8_t attr = place.Slot.Attribute();
    if (attr & (attribute::kDirectory | attribute::kReadOnly)) return {nullptr, EACCES};
    if (int err = WriteCheck()) return {nullptr, err};
    std::unique_ptr<DosFile> file =
        OpenImageFile(NodeOf(place.Slot), OpenMode::kReadWrite, !volume_.WriteRefusal().empty());
    if (int err = file->Truncate()) return {nullptr, err};
    return {std::move(file), 0};
  }
  ShortName name;
  // The name and the write check come before FreeSlot, because FreeSlot may already grow the
  // directory by a cluster.
  if (!ToShortName(place.Last, name)) return {nullptr, EACCES};
  if (int err = WriteCheck()) return {nullptr, err};
  DirSlot slot;
  if (int err = fs_->FreeSlot(place.Directory, slot)) return {nullptr, err};
  std::memcpy(slot.Bytes.data(), name.data(), 11);
  slot.Bytes[11] = attribute::kArchive;
  slot.Stamp();
  if (int err = fs_->WriteSlot(slot)) return {nullptr, err};
  return {OpenImageFile(NodeOf(slot), OpenMode::kReadWrite, !volume_.WriteRefusal().empty()), 0};
}

int ImageDisk::Delete(const DiskPath& path) {
  Place place;
  if (int err = Locate(path, place)) return err;
  if (place.NamesDirectory) return EACCES;
  if (HasWildcard(place.Last) || !place.Found) return ENOENT;
  if (place.Slot.Attribute() & (attribute::kDirectory | attribute::kReadOnly)) return EACCES;
  if (int err = WriteCheck()) return err;
  if (int err = RemoveEntry(place.Directory, place.Slot)) return err;
  // The slot may soon serve a new file, so its node has to leave the map, or that file would be
  // given the deleted one's node.
  auto it = open_.find(place.Slot.Offset);
  std::shared_ptr<FileNode> node = it == open_.end() ? nullptr : it->second.lock();
  if (it != open_.end()) open_.erase(it);
  if (node) {
    // A handle is still open, so the clusters are not freed here; the flag tells the node that its
    // entry is gone.
    node->Removed = true;
  } else if (place.Slot.FirstCluster() != 0) {
    // First cluster 0 is an empty file, which owns no chain.
    fs_->FreeChain(place.Slot.FirstCluster());
  }
  return 0;
}

// Depth is checked against the parent: one at depth 63 may take a new directory at 64, while one
// at 64 may not. DepthOf answers 65 when the ".." chain cannot be read, so that case is refused
// too.
int ImageDisk::MakeDirectory(const DiskPath& path) {
  Place place;
  if (int err = Locate(path, place)) return err;
  if (place.NamesDirectory || place.Found) return EEXIST;
  if (HasWildcard(place.Last)) return ENOENT;
  ShortName name;
  if (!ToShortName(place.Last, name)) return EACCES;
  // A directory deeper than DOS can reach would make the disk one that no later run can use.
  if (fs_->DepthOf(place.Directory) + 1 > FatFilesystem::kDeepestDirectory) return EACCES;
  if (int err = WriteCheck()) return err;
  DirSlot slot;
  if (int err = fs_->FreeSlot(place.Directory, slot)) return err;
  uint32_t cluster = 0;
  // Zeroed, so that the slot after "." and ".." starts with 00h and reads as the end mark; old
  // data there would show up as entries.
  if (int err = fs_->Allocate(0, cluster, true)) return err;
  // "." and ".." open the new directory.
  DirSlot self, parent;
  self.Offset = fs_->ClusterOffset(cluster);
  parent.Offset = self.Offset + 32;
  std::memset(self.Bytes.data(), ' ', 11);
  std::memset(parent.Bytes.data(), ' ', 11);
  self.Bytes[0] = parent.Bytes[0] = parent.Bytes[1] = '.';
  self.Bytes[11] = parent.Bytes[11] = attribute::kDirectory;
  self.SetFirstCluster(cluster);
  // For a parent that is the root this stores 0, as FAT wants it in "..".
  parent.SetFirstCluster(place.Directory);
  self.Stamp();
  parent.Stamp();
  std::memcpy(slot.Bytes.data(), name.data(), 11);
  slot.Bytes[11] = attribute::kDirectory;
  slot.SetFirstCluster(cluster);
  slot.Stamp();
  // The parent's slot is written last: if writing a dot entry fails, no entry leads to an
  // unfinished directory.
  for (const DirSlot* s : {&self, &parent, &slot})
    if (int err = fs_->WriteSlot(*s)) return err;
  return 0;
}

int ImageDisk::RemoveDirectory(const DiskPath& path) {
  Place place;
  if (int err = Locate(path, place)) return err;
  if (place.NamesDirectory) return EACCES;
  if (!place.Found) return ENOENT;
  if ((place.Slot.Attribute() & attribute::kDirectory) == 0) return ENOTDIR;
  std::vector<DirSlot> slots;
  if (int err = fs_->ReadDirectory(place.Slot.FirstCluster(), slots)) return err;
  for (const DirSlot& slot : slots) {
    // What lies beyond the end mark is leftover data and does not make the directory count as
    // filled.
    if (slot.Bytes[0] == 0x00) break;
    // Deleted slots, long-name pieces and volume labels do not count either, as IsEntry passes
    // them over.
    if (slot.IsEntry() && slot.Bytes[0] != '.') return ENOTEMPTY;
  }
  if (int err = WriteCheck()) return err;
  // The chain is freed only after the entry is gone, so a failed write cannot leave an entry
  // leading to free clusters.
  if (int err = RemoveEntry(place.Directory, place.Slot)) return err;
  fs_->FreeChain(place.Slot.FirstCluster());
  return 0;
}

// Moves the source's entry to the target's name, across directories if need be; the data itself
// stays in its clusters. Directories are refused on both sides.
int ImageDisk::Replace(const DiskPath& from, const DiskPath& to) {
  Place source, target;
  if (int err = Locate(from, source)) return err;
  if (int err = Locate(to, target)) return err;
  if (source.NamesDirectory || !source.Found) return ENOENT;
  if (source.Slot.Attribute() & attribute::kDirectory) return EACCES;
  if (target.NamesDirectory) return EISDIR;
  // Both paths lead to one slot, for instance when they differ only in case. Going on would free
  // the file's own chain.
  if (target.Found && target.Slot.Offset == source.Slot.Offset) return 0;
  if (target.Found && (target.Slot.Attribute() & (attribute::kDirectory | attribute::kReadOnly))) return EACCES;
  if (int err = WriteCheck()) return err;
  // The new entry: the source's content under the target's name (and, when the target exists,
  // in its slot, with its attributes).
  DirSlot placed;
  if (target.Found) {
    placed = target.Slot;
    // Bytes 12 to 31 bring the source's times, first cluster and size; bytes 0 to 11, the name and
    // the attribute, stay the target's.
    std::memcpy(placed.Bytes.data() + 12, source.Slot.Bytes.data() + 12, 20);
  } else {
    ShortName name;
    if (!ToShortName(target.Last, name)) return EACCES;
    if (int err = fs_->FreeSlot(target.Directory, placed)) return err;
    // The directory may have grown, or the slot found may lie before the source's.
    placed.Bytes = source.Slot.Bytes;
    // Only the name is new here, so the source's attributes move along with it.
    std::memcpy(placed.Bytes.data(), name.data(), 11);
  }
  // The old entry is removed before the new one is written, so the two never claim the same chain
  // at once.
  if (int err = RemoveEntry(source.Directory, source.Slot)) return err;
  if (int err = fs_->WriteSlot(placed)) return err;
  // The replaced file's clusters go, once no handle holds it.
  if (target.Found) {
    auto it = open_.find(target.Slot.Offset);
    std::shared_ptr<FileNode> old = it == open_.end() ? nullptr : it->second.lock();
    // This has to come before the source's node is entered below, which may use the same offset as
    // its key.
    if (it != open_.end()) open_.erase(it);
    if (old) {
      old->Removed = true;
    } else if (target.Slot.FirstCluster() != 0) {
      fs_->FreeChain(target.Slot.FirstCluster());
    }
  }
  // A handle open on the source follows it to its new place.
  auto it = open_.find(source.Slot.Offset);
  if (it != open_.end()) {
    if (std::shared_ptr<FileNode> node = it->second.lock()) {
      node->Slot = placed;
      open_[placed.Offset] = node;
    }
    // Erased by key, so it does not matter whether the insertion above left `it` valid.
    open_.erase(source.Slot.Offset);
  }
  return 0;
}

int ImageDisk::SetAttributes(const DiskPath& path, uint8_t attributes) {
  Place place;
  if (int err = Locate(path, place)) return err;
  if (place.NamesDirectory) return EACCES;
  if (!place.Found) return ENOENT;
  if (int err = WriteCheck()) return err;
  constexpr uint8_t kSettable = attribute::kReadOnly | attribute::kHidden | attribute::kSystem | attribute::kArchive;
  DirSlot slot = place.Slot;
  // Bits outside kSettable keep their stored value, so a directory stays one whatever is asked.
  // With 20h stored and 11h asked, the archive bit goes, read-only is set and the directory bit is
  // ignored: 01h.
  slot.Bytes[11] = static_cast<uint8_t>((slot.Bytes[11] & ~kSettable) | (attributes & kSettable));
  if (int err = fs_->WriteSlot(slot)) return err;
  auto it = open_.find(slot.Offset);
  if (it != open_.end())
    if (std::shared_ptr<FileNode> node = it->second.lock()) node->Slot.Bytes[11] = slot.Bytes[11];
  return 0;
}

StampResult ImageDisk::Stamp(const DiskPath& path) {
  Place place;
  if (int err = Locate(path, place)) return {{}, err};
  const uint64_t device = ImageDevice(*fs_);
  // A path that ends at a directory itself may have no slot, as with the root, so its first
  // cluster identifies it.
  if (place.NamesDirectory) return {{device, place.Directory, 0, 0}, 0};
  if (!place.Found || HasWildcard(place.Last)) return {{}, ENOENT};
  return {StampOf(*fs_, place.Slot, device), 0};
}

bool ImageDisk::SameFile(DosFile& file, const DiskPath& path) {
  FileNode* node = NodeOfFile(file);
  Place place;
  if (node == nullptr || Locate(path, place) != 0 || !place.Found) return false;
  // Slot offsets compare only within one filesystem: a file left open across Remount belongs to
  // the earlier one and matches nothing here. A removed file's slot may already hold another file.
  return &node->Fs == fs_.get() && !node->Removed && node->Slot.Offset == place.Slot.Offset;
}

DosEntry ImageDisk::EntryOf(const DirSlot& slot) const {
  DosEntry entry;
  entry.Name = FromShortName(slot.Name());
  entry.Attribute = slot.Attribute();
  entry.Size = (entry.Attribute & attribute::kDirectory) ? 0 : slot.Size();
  entry.HostName = entry.Name;
  entry.Device = ImageDevice(*fs_);
  // Files are known by their slot, since empty ones all have first cluster 0. The top bit keeps
  // them apart from directories, which use their cluster number: a file in the slot at 1400h
  // becomes 8000000000001400h.
  entry.Inode = (entry.Attribute & attribute::kDirectory) ? slot.FirstCluster() : slot.Offset | (uint64_t{1} << 63);
  return entry;
}

// The sorted entries are kept for each directory and rebuilt when its index has a new version. A
// later rebuild refills the same vector, so callers should use the result before the directory
// changes.
const std::vector<DosEntry>* ImageDisk::Listing(uint32_t directory) {
  int err = 0;
  const DirectoryIndex* dir = fs_->Directory(directory, err);
  if (dir == nullptr) return nullptr;
  Sorted& sorted = listings_[directory];
  if (sorted.Version == dir->Version) return &sorted.Entries;
  sorted.Entries.clear();
  for (size_t i = 0; i < dir->End; ++i) {
    const DirSlot& slot = dir->Slots[i];
    // The dot entries are left out because FindFirst adds them itself, ahead of the sorted names.
    if (slot.IsEntry() && slot.Bytes[0] != '.') sorted.Entries.push_back(EntryOf(slot));
  }
  // Stable, so entries of equal name in a damaged directory keep their order on the disk.
  std::stable_sort(sorted.Entries.begin(), sorted.Entries.end(),
                   [](const DosEntry& a, const DosEntry& b) { return a.Name < b.Name; });
  sorted.Version = dir->Version;
  return &sorted.Entries;
}

// Collects every match into search.Pending at once and lets FindNext hand out the first, so later
// changes to the directory do not disturb a search under way.
bool ImageDisk::FindFirst(const DiskPath& pattern, uint8_t attributes, DosSearch& search) {
  search = DosSearch{};
  if (pattern.IsHost()) return false;
  const std::string& text = pattern.Text();
  std::string dirText(DirectoryPart(text));
  std::string name = text.substr(dirText.size());
  if (name.empty()) return false;
  Place dir;
  if (Locate(DiskPath(dirText), dir) != 0 || !dir.NamesDirectory) return false;
  const bool wildcard = HasWildcard(name);
  ShortName wanted;
  std::string exact;
  if (!wildcard) {
    if (name == "." || name == "..") exact = name;
    else if (ToShortName(name, wanted)) exact = FromShortName(wanted);
    else return false;
  }
  const uint8_t special = attribute::kHidden | attribute::kSystem | attribute::kDirectory;
  auto take = [&](const DosEntry& entry) {
    // Hidden, system and directory entries appear only when asked for; other bits never exclude
    // one. The mask is 16h, so an entry of 12h searched with 10h leaves 02h and is passed over.
    if ((entry.Attribute & special & ~attributes) == 0) search.Pending.push_back(entry);
  };
  if (!dir.Root) {
    for (const char* dots : {".", ".."})
      if (wildcard ? MatchesPattern(dots, name) : exact == dots) take({dots, attribute::kDirectory, 0});
  }
  if (!wildcard) {
    // One name: found through the index.
    int err = 0;
    // The index answers directly, so no sorted listing has to be built for a single name.
    if (exact != "." && exact != "..")
      if (const DirSlot* slot = fs_->Find(dir.Directory, exact, err)) take(EntryOf(*slot));
    return FindNext(search);
  }
  const std::vector<DosEntry>* listing = Listing(dir.Directory);
  if (listing == nullptr) return false;
  for (const DosEntry& entry : *listing)
    if (MatchesPattern(entry.Name, name)) take(entry);
  return FindNext(search);
}

int ImageDisk::Lookup(const DiskPath& path, DirSlot& slot, bool& root) {
  Place place;
  if (int err = Locate(path, place)) return err;
  root = false;
  if (place.NamesDirectory) {
    // A directory named by the path itself gets a made-up slot with just the attribute and first
    // cluster. Its Offset stays 0, so it is no slot to write back.
    slot = DirSlot{};
    slot.Bytes[11] = attribute::kDirectory;
    slot.SetFirstCluster(place.Directory);
    root = place.Root;
    return 0;
  }
  if (HasWildcard(place.Last) || !place.Found) return ENOENT;
  slot = place.Slot;
  return 0;
}

// Changes the name in place, so the slot, the clusters and the key in open_ stay the same.
// Directories and read-only files can be renamed too.
int ImageDisk::Rename(const DiskPath& path, std::string_view newName) {
  Place place;
  if (int err = Locate(path, place)) return err;
  if (place.NamesDirectory) return EACCES;
  if (HasWildcard(place.Last) || !place.Found) return ENOENT;
  ShortName name;
  if (!ToShortName(newName, name)) return EACCES;
  int err = 0;
  // Finding the entry itself is no clash, which allows a new name that is stored the same as the
  // old one.
  if (const DirSlot* other = fs_->Find(place.Directory, newName, err);
      other != nullptr && other->Offset != place.Slot.Offset)
    return EEXIST;
  if (err != 0) return err;
  if (int werr = WriteCheck()) return werr;
  DirSlot slot = place.Slot;
  std::memcpy(slot.Bytes.data(), name.data(), 11);
  if (int werr = fs_->WriteSlot(slot)) return werr;
  auto it = open_.find(slot.Offset);
  if (it != open_.end())
    if (std::shared_ptr<FileNode> node = it->second.lock()) node->Slot = slot;
  return 0;
}

int ImageDisk::SetDateTime(const DiskPath& path, uint16_t time, uint16_t date) {
  Place place;
  if (int err = Locate(path, place)) return err;
  if (place.NamesDirectory) return EACCES;
  if (HasWildcard(place.Last) || !place.Found) return ENOENT;
  if (int err = WriteCheck()) return err;
  DirSlot slot = place.Slot;
  // Both values are in DOS's packed form, stored low byte first: 12:30:10 is 63C5h, so byte 22
  // gets C5h and byte 23 gets 63h.
  slot.Bytes[22] = time & 0xFF, slot.Bytes[23] = time >> 8;
  slot.Bytes[24] = date & 0xFF, slot.Bytes[25] = date >> 8;
  if (int err = fs_->WriteSlot(slot)) return err;
  auto it = open_.find(slot.Offset);
  if (it != open_.end())
    if (std::shared_ptr<FileNode> node = it->second.lock()) node->Slot = slot;
  return 0;
}

}  // namespace kolu::host::image
