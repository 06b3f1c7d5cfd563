// The drives of a run: each DOS path goes, by its drive letter, to the disk that serves that
// drive. Today every mapped drive is a host folder; a drive may as well be served by any other
// Disk (a disk image), and whatever wraps the whole disk (an overlay, a journal) wraps the map.
#pragma once

#include <array>

#include "host/disk/disk.h"
#include "host/disk/no_disk.h"

namespace kolu::host {

class DriveMap : public Disk {
 public:
  /// `hostPaths` serves host paths (the command-line names) and DOS paths without a drive
  /// letter. Every drive starts unmapped: a missing drive.
  explicit DriveMap(Disk& hostPaths) : hostPaths_(hostPaths) { drives_.fill(&missing_); }
  DriveMap(const DriveMap&) = delete;
  DriveMap& operator=(const DriveMap&) = delete;

  /// Lets `disk` serve the drive of `index` (0 for A: ... 25 for Z:); nullptr unmaps it.
  void Map(int index, Disk* disk) { drives_.at(index) = disk != nullptr ? disk : &missing_; }

  std::optional<std::string> Resolve(const DiskPath& path) override { return Route(path).Resolve(path); }
  OpenResult Open(const DiskPath& path, OpenMode mode) override { return Route(path).Open(path, mode); }
  OpenResult Create(const DiskPath& path) override { return Route(path).Create(path); }
  int Delete(const DiskPath& path) override { return Route(path).Delete(path); }
  int MakeDirectory(const DiskPath& path) override { return Route(path).MakeDirectory(path); }
  int RemoveDirectory(const DiskPath& path) override { return Route(path).RemoveDirectory(path); }
  /// Both names must be on the same disk (else EXDEV, as a rename across devices).
  int Replace(const DiskPath& from, const DiskPath& to) override;
  StampResult Stamp(const DiskPath& path) override { return Route(path).Stamp(path); }
  bool SameFile(DosFile& file, const DiskPath& path) override { return Route(path).SameFile(file, path); }
  bool FindFirst(const DiskPath& pattern, uint8_t attributes, DosSearch& search) override {
    return Route(pattern).FindFirst(pattern, attributes, search);
  }

 private:
  /// The disk that serves a path.
  Disk& Route(const DiskPath& path);

  Disk& hostPaths_;
  NoDisk missing_;
  std::array<Disk*, 26> drives_{};
};

}  // namespace kolu::host
