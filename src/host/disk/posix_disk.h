// The disk of a Linux host: drive letters onto folders, DOS paths onto host paths.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "host/disk/disk.h"
#include "host/disk/folder_index.h"

namespace kolu::host {

/// The host folder of each drive letter A to Z; an empty one is a drive that is not mapped.
using DriveFolders = std::array<std::string, 26>;

class PosixDisk : public Disk {
 public:
  explicit PosixDisk(DriveFolders drives);
  ~PosixDisk() override;
  PosixDisk(const PosixDisk&) = delete;
  PosixDisk& operator=(const PosixDisk&) = delete;
  /// Makes DOS paths without a drive letter lead into `folder`, as a drive's paths lead into
  /// its folder, instead of onto the whole host: for harnesses that run untrusted scripts.
  void ConfineHostPaths(std::string folder) { hostRoot_ = std::move(folder); }

  std::optional<std::string> Resolve(const DiskPath& path) override;
  /// The look-up is kept for the next one, which takes it when it is of the same path.
  std::optional<ResolvedEntry> ResolveForChange(const DiskPath& path) override;
  OpenResult Open(const DiskPath& path, OpenMode mode) override;
  OpenResult Create(const DiskPath& path) override;
  int Delete(const DiskPath& path) override;
  int MakeDirectory(const DiskPath& path) override;
  int RemoveDirectory(const DiskPath& path) override;
  int Replace(const DiskPath& from, const DiskPath& to) override;
  ReplacementResult BeginReplacement(const DiskPath& target, std::string_view tempName) override;
  StampResult Stamp(const DiskPath& path) override;
  std::optional<Room> FreeRoom(const DiskPath& path) override;
  bool SameFile(DosFile& file, const DiskPath& path) override;
  bool FindFirst(const DiskPath& pattern, uint8_t attributes, DosSearch& search) override;
  std::vector<DosEntry> FindDirectories(const DiskPath& folder) override;
  int SetAttributes(const DiskPath& path, uint8_t attributes) override;

 private:
  struct Place;
  struct LookAhead;
  bool Locate(const DiskPath& path, Place& place);
  bool LocateAfresh(const DiskPath& path, Place& place);
  /// The folder of a drive (-1: the confining folder) as the host resolves it, found once.
  const std::string& RealRoot(int driveIndex);

  DriveFolders drives_;
  std::string hostRoot_;
  std::array<std::string, 26> realDrives_;
  std::string realHostRoot_;
  FolderIndex index_;
  std::unique_ptr<LookAhead> ahead_;  // the look-up of ResolveForChange, for the call after it
};

}  // namespace kolu::host
