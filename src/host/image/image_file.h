// The open files of an image drive: the DOS handles on files of a FAT filesystem.
#pragma once

#include <cstdint>
#include <memory>

#include "host/disk/disk.h"
#include "host/image/fat.h"

namespace kolu::host::image {

/// A file of an image drive as its open handles share it: its directory entry (with the place of
/// that entry) and the end of its chain. A file deleted or replaced while open keeps its
/// clusters until its last handle is gone.
struct FileNode {
  FileNode(FatFilesystem& fs, const DirSlot& slot) : Fs(fs), Slot(slot) {
    for (uint32_t c = slot.FirstCluster(); c != 0; c = fs.Next(c)) {
      Last = c;
      ++Clusters;
    }
  }
  ~FileNode() {
    if (Removed && Slot.FirstCluster() != 0) Fs.FreeChain(Slot.FirstCluster());
  }
  int Store() {
    if (Removed) return 0;
    Slot.Bytes[11] |= attribute::kArchive;
    Slot.Stamp();
    return Fs.WriteSlot(Slot);
  }

  FatFilesystem& Fs;
  DirSlot Slot;
  bool Removed = false;
  uint32_t Clusters = 0;
  uint32_t Last = 0;
  /// Counts the cuts of the chain: a handle's place in the chain is good while it is unchanged.
  uint64_t Cuts = 0;
};

/// The stamp of an entry of the filesystem `device`: the place of its slot is its identity.
FileStamp StampOf(const FatFilesystem& fs, const DirSlot& slot, uint64_t device);

/// The device number of a filesystem in an image, for stamps: its top bit set, which no host
/// device number has, and the rest new in every run (the filesystem's place in memory mixed
/// with a number drawn once a run), so that a stamp of one run never passes for another's.
uint64_t ImageDevice(const FatFilesystem& fs);
inline constexpr uint64_t kImageDeviceBit = uint64_t{1} << 63;

/// A handle on a file of the drive. A drive that can only be read (`readOnlyMedium`) lets the
/// handle be opened for writing, as DOS does, and refuses the writes.
std::unique_ptr<DosFile> OpenImageFile(std::shared_ptr<FileNode> node, OpenMode mode, bool readOnlyMedium);

/// The node of an open handle of an image drive, or nullptr for any other file.
FileNode* NodeOfFile(DosFile& file);

}  // namespace kolu::host::image
