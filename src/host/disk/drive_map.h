// The drives of a run: each DOS path goes, by its drive letter, to the disk that serves that
// drive; a path without a drive letter is found on the current drive, as DOS finds it, so that
// no DOS path ever leads anywhere but into a drive. A drive is served by the folder disk or by
// any other Disk (a disk image), and whatever wraps the whole disk (an overlay, a journal)
// wraps the map.
#pragma once

#include <array>

#include "host/disk/current_drive.h"
#include "host/disk/disk.h"
#include "host/disk/no_disk.h"

namespace kolu::host {

class DriveMap : public Disk {
 public:
  /// `hostPaths` serves host paths (the command-line names and what is made from them). Every
  /// drive starts unmapped: a missing drive. The current drive starts as A:, at its root.
  explicit DriveMap(Disk& hostPaths) : hostPaths_(hostPaths) { drives_.fill(&missing_); }
  DriveMap(const DriveMap&) = delete;
  DriveMap& operator=(const DriveMap&) = delete;

  /// Lets `disk` serve the drive of `index` (0 for A: ... 25 for Z:); nullptr unmaps it.
  void Map(int index, Disk* disk) { drives_.at(index) = disk != nullptr ? disk : &missing_; }
  bool Mapped(int index) const { return drives_.at(index) != &missing_; }

  /// The current drive and directories that paths without a drive letter (and "C:X") are
  /// completed from; CD and a bare drive letter change them.
  CurrentDrive& Current() { return current_; }

  std::optional<std::string> Resolve(const DiskPath& path) override {
    Routed r = Route(path);
    return r.To.Resolve(r.Path);
  }
  std::optional<ResolvedEntry> ResolveForChange(const DiskPath& path) override {
    Routed r = Route(path);
    return r.To.ResolveForChange(r.Path);
  }
  OpenResult Open(const DiskPath& path, OpenMode mode) override {
    Routed r = Route(path);
    return r.To.Open(r.Path, mode);
  }
  OpenResult Create(const DiskPath& path) override {
    Routed r = Route(path);
    return r.To.Create(r.Path);
  }
  int Delete(const DiskPath& path) override {
    Routed r = Route(path);
    return r.To.Delete(r.Path);
  }
  int MakeDirectory(const DiskPath& path) override {
    Routed r = Route(path);
    return r.To.MakeDirectory(r.Path);
  }
  int RemoveDirectory(const DiskPath& path) override {
    Routed r = Route(path);
    return r.To.RemoveDirectory(r.Path);
  }
  /// Both names must be on the same disk (else EXDEV, as a rename across devices).
  int Replace(const DiskPath& from, const DiskPath& to) override;
  ReplacementResult BeginReplacement(const DiskPath& target, std::string_view tempName) override {
    Routed r = Route(target);
    return r.To.BeginReplacement(r.Path, tempName);
  }
  StampResult Stamp(const DiskPath& path) override {
    Routed r = Route(path);
    return r.To.Stamp(r.Path);
  }
  std::optional<Room> FreeRoom(const DiskPath& path) override {
    Routed r = Route(path);
    return r.To.FreeRoom(r.Path);
  }
  bool SameFile(DosFile& file, const DiskPath& path) override {
    Routed r = Route(path);
    return r.To.SameFile(file, r.Path);
  }
  bool ReadOnlyMedium(const DiskPath& path) override {
    Routed r = Route(path);
    return r.To.ReadOnlyMedium(r.Path);
  }
  bool FindFirst(const DiskPath& pattern, uint8_t attributes, DosSearch& search) override {
    Routed r = Route(pattern);
    return r.To.FindFirst(r.Path, attributes, search);
  }
  std::vector<DosEntry> FindDirectories(const DiskPath& folder) override {
    Routed r = Route(folder);
    return r.To.FindDirectories(r.Path);
  }
  int SetAttributes(const DiskPath& path, uint8_t attributes) override {
    Routed r = Route(path);
    return r.To.SetAttributes(r.Path, attributes);
  }
  int VolumeLabel(const DiskPath& drive, std::string& label) override {
    Routed r = Route(drive);
    return r.To.VolumeLabel(r.Path, label);
  }
  int SetVolumeLabel(const DiskPath& drive, std::string_view label) override {
    Routed r = Route(drive);
    return r.To.SetVolumeLabel(r.Path, label);
  }

 private:
  /// The disk that serves a path, and the path as it gets it: a DOS path with its drive letter,
  /// from the root.
  struct Routed {
    Disk& To;
    DiskPath Path;
  };
  Routed Route(const DiskPath& path);

  Disk& hostPaths_;
  NoDisk missing_;
  std::array<Disk*, 26> drives_{};
  CurrentDrive current_;
};

}  // namespace kolu::host
