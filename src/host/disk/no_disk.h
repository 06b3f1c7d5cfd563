// A disk without any file: what a drive that is not mapped, or a run given no disk, answers.
#pragma once

#include <cerrno>
#include <optional>
#include <string>

#include "host/disk/disk.h"

namespace kolu::host {

/// Every open, search and change answers "file not found" (ENOENT); nothing resolves.
class NoDisk : public Disk {
 public:
  std::optional<std::string> Resolve(const DiskPath&) override { return std::nullopt; }
  OpenResult Open(const DiskPath&, OpenMode) override { return {nullptr, ENOENT}; }
  OpenResult Create(const DiskPath&) override { return {nullptr, ENOENT}; }
  int Delete(const DiskPath&) override { return ENOENT; }
  int MakeDirectory(const DiskPath&) override { return ENOENT; }
  int RemoveDirectory(const DiskPath&) override { return ENOENT; }
  int Replace(const DiskPath&, const DiskPath&) override { return ENOENT; }
  StampResult Stamp(const DiskPath&) override { return {{}, ENOENT}; }
  bool SameFile(DosFile&, const DiskPath&) override { return false; }
  bool FindFirst(const DiskPath&, uint8_t, DosSearch& search) override {
    search = DosSearch{};
    return false;
  }
};

}  // namespace kolu::host
