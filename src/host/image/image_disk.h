// A drive letter served from a disk image: the DOS services of host/disk.h on the FAT
// filesystem inside the image. Changes stay in the run's journal (see image_store.h) until
// Commit puts them in place in one step.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/disk/disk.h"
#include "host/image/container.h"
#include "host/image/fat.h"
#include "host/image/image_file.h"
#include "host/image/image_store.h"

namespace kolu::host::image {

class ImageDisk : public Disk {
 public:
  /// Opens `spec`: an image file, optionally followed by ":N" for its Nth partition. nullptr
  /// and `error` (one line naming the file and what is wrong) when it cannot be a drive.
  /// Drives on partitions of one image share its `store` (opened here when none is given).
  static std::unique_ptr<ImageDisk> Open(const std::string& spec, std::string& error,
                                         std::shared_ptr<ImageStore> store = nullptr);
  ~ImageDisk() override;

  /// Puts the run's changes into the image file; a line naming the image and the failure,
  /// or empty. For drives that share an image: FlushFilesystem each, then commit the store once.
  std::string Commit();
  /// Writes the FAT of the drive into the run's journal; the failure's line, or empty.
  std::string FlushFilesystem();
  /// Reads the filesystem again after its image changed under the run (a program that EXEC
  /// started wrote it); the line why it cannot be a drive any more, or empty.
  std::string Remount();
  const std::shared_ptr<ImageStore>& Store() const { return store_; }
  /// Where the filesystem starts in the image file (telling two partitions of one image apart).
  uint64_t FilesystemStart() const { return start_; }
  /// Where it ends: the first byte after it.
  uint64_t FilesystemEnd() const { return start_ + volume_.Length(); }
  /// Why the drive can only be read, or empty.
  const std::string& WriteRefusal() const { return volume_.WriteRefusal(); }
  const std::string& ImagePath() const { return store_->Path(); }

  std::optional<std::string> Resolve(const DiskPath& path) override;
  OpenResult Open(const DiskPath& path, OpenMode mode) override;
  OpenResult Create(const DiskPath& path) override;
  /// Makes a new file, never one that exists (DOS function 5Bh): EEXIST when the name is taken.
  OpenResult CreateNew(const DiskPath& path);
  int Delete(const DiskPath& path) override;
  int MakeDirectory(const DiskPath& path) override;
  int RemoveDirectory(const DiskPath& path) override;
  int Replace(const DiskPath& from, const DiskPath& to) override;
  /// As the disk's own, but a new file under a name that no DOS entry can hold ("A+B.TXT") is
  /// refused at the start, as its Create would refuse it, not when it is put in place.
  ReplacementResult BeginReplacement(const DiskPath& target, std::string_view tempName) override;
  StampResult Stamp(const DiskPath& path) override;
  std::optional<Room> FreeRoom(const DiskPath&) override {
    return Room{static_cast<uint64_t>(fs_->FreeClusters()) * fs_->ClusterBytes(), fs_->ClusterBytes()};
  }
  bool SameFile(DosFile& file, const DiskPath& path) override;
  bool ReadOnlyMedium(const DiskPath&) override { return !volume_.WriteRefusal().empty(); }
  bool FindFirst(const DiskPath& pattern, uint8_t attributes, DosSearch& search) override;

  FatFilesystem& Filesystem() { return *fs_; }
  /// Sets the read-only, hidden, system and archive bits of an entry (DOS function 43h).
  int SetAttributes(const DiskPath& path, uint8_t attributes);
  /// The directory entry a path leads to. A path that names a directory itself ("\", ".")
  /// gives a slot of attribute 10h whose first cluster is that directory (0 for the root),
  /// and `root` true for the root. ENOENT, ENOTDIR as DOS finds them.
  int Lookup(const DiskPath& path, DirSlot& slot, bool& root);
  /// Gives an entry (a file or a directory) a new name in its own directory; EEXIST when the
  /// name is taken, EACCES for a name DOS cannot store.
  int Rename(const DiskPath& path, std::string_view newName);
  /// Sets the DOS time and date of an entry (DOS function 57h, by name).
  int SetDateTime(const DiskPath& path, uint16_t time, uint16_t date);

 private:
  struct Place;
  ImageDisk(std::shared_ptr<ImageStore> store, Layout layout)
      : store_(std::move(store)),
        start_(layout.SectorOffsets.empty() ? layout.Base : 0),
        volume_(*store_, std::move(layout)) {}
  int Locate(const DiskPath& path, Place& place);
  OpenResult Create(const DiskPath& path, bool onlyNew);
  std::shared_ptr<FileNode> NodeOf(const DirSlot& slot);
  int WriteCheck() const;
  int RemoveEntry(uint32_t directory, const DirSlot& slot);
  /// The entries of a directory sorted by name, made again only after the directory changed.
  const std::vector<DosEntry>* Listing(uint32_t directory);
  DosEntry EntryOf(const DirSlot& slot) const;
  struct Sorted {
    uint64_t Version = 0;
    std::vector<DosEntry> Entries;
  };

  std::shared_ptr<ImageStore> store_;
  uint64_t start_;
  Volume volume_;
  std::unique_ptr<FatFilesystem> fs_;
  std::string spec_;
  /// The files open on the drive, by the place of their directory entry.
  std::map<uint64_t, std::weak_ptr<FileNode>> open_;
  std::unordered_map<uint32_t, Sorted> listings_;
};

/// True when the text names an image file (with or without ":N"), not a folder.
bool NamesImage(const std::string& spec);
/// The image file and the partition number (0 when none is named) of a drive's text.
bool SplitImageSpec(const std::string& spec, std::string& file, int& partition);

}  // namespace kolu::host::image
