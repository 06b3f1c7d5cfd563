/*
 * Picks the disk that serves a path, and renames only within one disk.
 */
#include "host/disk/drive_map.h"

#include "host/disk/dos_names.h"

namespace kolu::host {

DriveMap::Routed DriveMap::Route(const DiskPath& path) {
  if (path.IsHost()) return {hostPaths_, path};
  DiskPath full(current_.Complete(path.Text()));
  const int drive = DriveIndex(full.Text());
  return {drive >= 0 ? *drives_[drive] : missing_, std::move(full)};
}

int DriveMap::Replace(const DiskPath& from, const DiskPath& to) {
  Routed source = Route(from);
  Routed target = Route(to);
  // Tested before the comparison below, or a rename from mapped A: to unmapped C: would return
  // EXDEV instead of ENOENT.
  if (&source.To == &missing_ || &target.To == &missing_) return ENOENT;
  if (&source.To != &target.To) return EXDEV;
  return source.To.Replace(source.Path, target.Path);
}

}  // namespace kolu::host
