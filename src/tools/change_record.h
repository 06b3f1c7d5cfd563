// What a real run changed: a disk over the run's disk that notes, the first time the run
// changes an entry, what the entry was before (a file and its size, a folder, nothing), so that
// the run can say at its end, or when a signal stops it, what it did: drive by drive, the files
// written and the folders made. What an entry is now is asked of the disk when that is said.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/command_runner.h"
#include "host/disk/current_drive.h"
#include "host/disk/disk.h"
#include "host/disk/disk_decorator.h"

namespace kolu::tools {

using host::EntryState;

/// One entry the run changed: its path (with its drive letter where the run named none) and
/// what it was before the first change.
struct RecordedChange {
  host::DiskPath Path = host::DiskPath("");
  EntryState Before;
  /// The run wrote the file (created, opened for writing or replaced), whatever its size now.
  bool Written = false;
};

/// The state of an entry on `disk` now.
EntryState StateOf(host::Disk& disk, const host::DiskPath& path);

class ChangeRecordDisk : public host::DiskDecorator {
 public:
  /// `current` completes DOS paths without a drive letter (nullptr leaves them as they are).
  ChangeRecordDisk(host::Disk& below, const host::CurrentDrive* current) : DiskDecorator(below), current_(current) {}

  host::OpenResult Open(const host::DiskPath& path, host::OpenMode mode) override;
  host::OpenResult Create(const host::DiskPath& path) override;
  int Delete(const host::DiskPath& path) override;
  int MakeDirectory(const host::DiskPath& path) override;
  int RemoveDirectory(const host::DiskPath& path) override;
  int Replace(const host::DiskPath& from, const host::DiskPath& to) override;
  host::ReplacementResult BeginReplacement(const host::DiskPath& target, std::string_view tempName) override;

  /// The entries changed, in the order of their first change.
  const std::vector<RecordedChange>& Changes() const { return changes_; }
  host::Disk& Below() { return below_; }

 private:
  /// Notes the entry before its first change; `written`: the change writes the file.
  void Note(const host::DiskPath& path, bool written);

  const host::CurrentDrive* current_;
  std::vector<RecordedChange> changes_;
  std::unordered_map<std::string, size_t> index_;
};

/// Where a signal stopped a run, for its short report.
struct StopReport {
  int Signal = 0;
  /// SCRIPT:LINE of the line the run stopped at.
  std::string Where;
  /// The drives that are disk images: they are left as they were before the run.
  std::array<bool, 26> ImageDrive{};
  /// The journal's file name as given (empty without --journal).
  std::string Journal;
};

/// The short report after a signal stopped the run: where, what it had changed so far drive by
/// drive, the text file changed or not, the image drives as they were, and the undo line when
/// there is a journal. `record` is nullptr for a dry run, which changed nothing.
std::string RenderStop(ChangeRecordDisk* record, const host::DiskPath& textFile, const StopReport& stop);

/// The command runner of a recorded run: runs each program and keeps it with its words, in
/// order, as one line.
class ListedRunner : public host::RunnerDecorator {
 public:
  explicit ListedRunner(host::CommandRunner& below) : RunnerDecorator(below) {}
  int Run(const std::string& program, const std::vector<std::string>& arguments) override;
  std::vector<std::string> Commands;
};

}  // namespace kolu::tools
