#include "host/disk/drive_map.h"

#include "host/disk/dos_names.h"

namespace kolu::host {

Disk& DriveMap::Route(const DiskPath& path) {
  if (path.IsHost()) return hostPaths_;
  int drive = DriveIndex(path.Text());
  if (drive >= 0) return *drives_[drive];
  // A DOS path without a drive letter: the host disk resolves it from the working directory
  // (or inside its confining folder). A current drive takes its place here.
  return hostPaths_;
}

int DriveMap::Replace(const DiskPath& from, const DiskPath& to) {
  Disk& source = Route(from);
  Disk& target = Route(to);
  if (&source == &missing_ || &target == &missing_) return ENOENT;
  if (&source != &target) return EXDEV;
  return source.Replace(from, to);
}

}  // namespace kolu::host
