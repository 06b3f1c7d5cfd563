// A drive that holds one disk of a set at a time, as a floppy drive holds one of an
// installation's floppies. The disks are images or folders; the first is in the drive at the
// start. A path that the disk in the drive does not hold, but exactly one other disk of the set
// does, brings that disk in before the path is used, as the person would have changed it after
// the script's "insert disk 2". The disks out of the drive keep what was done on them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "host/disk/disk.h"

namespace kolu::host {

/// One disk of a set: the disk that serves it and the name it is shown by.
struct SetMember {
  std::string Name;
  Disk* Serves = nullptr;
};

class DiskSet : public Disk {
 public:
  /// The set of drive `letter` (upper case); the first member is in the drive.
  DiskSet(char letter, std::vector<SetMember> members) : letter_(letter), members_(std::move(members)) {}

  char Letter() const { return letter_; }
  const std::vector<SetMember>& Members() const { return members_; }
  /// The disk in the drive, counted from 0.
  size_t InDrive() const { return inDrive_; }
  /// Puts disk `index` (from 0) into the drive; false when the set has no such disk.
  bool Insert(size_t index);
  /// Told "A: DISK2.FDI in for A:\PATH" when a path brings a disk in by itself: the line for
  /// the run report without the script line, which the set does not know.
  void OnChange(std::function<void(const std::string&)> notice) { notice_ = std::move(notice); }

  std::optional<std::string> Resolve(const DiskPath& path) override { return Holding(path).Resolve(path); }
  OpenResult Open(const DiskPath& path, OpenMode mode) override { return Holding(path).Open(path, mode); }
  OpenResult Create(const DiskPath& path) override { return HoldingFolder(path).Create(path); }
  int Delete(const DiskPath& path) override { return Holding(path).Delete(path); }
  int MakeDirectory(const DiskPath& path) override { return HoldingFolder(path).MakeDirectory(path); }
  int RemoveDirectory(const DiskPath& path) override { return Holding(path).RemoveDirectory(path); }
  int Replace(const DiskPath& from, const DiskPath& to) override { return Holding(from).Replace(from, to); }
  ReplacementResult BeginReplacement(const DiskPath& target, std::string_view tempName) override {
    return HoldingFolder(target).BeginReplacement(target, tempName);
  }
  StampResult Stamp(const DiskPath& path) override { return Holding(path).Stamp(path); }
  bool SameFile(DosFile& file, const DiskPath& path) override { return In().SameFile(file, path); }
  bool ReadOnlyMedium(const DiskPath& path) override { return HoldingFolder(path).ReadOnlyMedium(path); }
  bool FindFirst(const DiskPath& pattern, uint8_t attributes, DosSearch& search) override {
    return Holding(pattern).FindFirst(pattern, attributes, search);
  }
  std::vector<DosEntry> FindDirectories(const DiskPath& folder) override {
    return Holding(folder).FindDirectories(folder);
  }

 private:
  Disk& In() { return *members_[inDrive_].Serves; }
  /// The disk in the drive, after the disk that alone holds `path` has gone in when the one in
  /// the drive does not.
  Disk& Holding(const DiskPath& path);
  /// The same for the folder that holds the path's last name (a file or folder to be made).
  Disk& HoldingFolder(const DiskPath& path);
  /// Brings in the one other disk that holds `probe`, if there is exactly one; `path` is what
  /// the report names.
  void ChangeFor(const DiskPath& probe, const DiskPath& path);

  char letter_;
  std::vector<SetMember> members_;
  size_t inDrive_ = 0;
  std::function<void(const std::string&)> notice_;
};

/// The sets of a run's drives, for whatever changes disks by hand (the chooser, the key
/// script's "disk:A=2") and for the run report.
class DiskSets {
 public:
  void Add(DiskSet& set) { sets_.push_back(&set); }
  const std::vector<DiskSet*>& All() const { return sets_; }
  /// The set in drive `letter` (any case), or nullptr.
  DiskSet* Of(char letter) const;
  /// Each disk that goes in, by a path or by hand, is told as its report line.
  void Listen(std::function<void(const std::string&)> notice);
  /// Puts disk `number` (from 1) of the set in drive `letter` into it by hand; empty, or why it
  /// cannot ("drive B: holds no set of disks", "drive A: has no disk 4").
  std::string Insert(char letter, size_t number);

 private:
  std::vector<DiskSet*> sets_;
  std::function<void(const std::string&)> notice_;
};

/// The disks a drive's text names: several, separated by commas, unless the whole text names
/// an existing file or folder (a name may hold a comma). Empty pieces are left out.
std::vector<std::string> SplitDiskSet(const std::string& text);

/// The name a disk of a set is shown by: the last name of its path ("disks/DISK2.FDI" is
/// DISK2.FDI, "disk2/" is disk2).
std::string SetMemberName(const std::string& text);

}  // namespace kolu::host
