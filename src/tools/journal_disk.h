// The install journal's disk: before each change it passes on, it writes into the journal, and
// puts on the disk, what undoes that change (a file's previous content, that a file or folder
// is new, that a folder was there); after the change it notes the state the change left, so
// that an undo can tell a file the installation wrote from one changed since.
#pragma once

#include <set>
#include <string>
#include <unordered_map>

#include "host/command_runner.h"
#include "host/disk/disk.h"
#include "host/disk/disk_decorator.h"
#include "host/host_services.h"
#include "host/run_report.h"
#include "tools/journal_file.h"

namespace kolu::tools {

/// Writes what an undo needs to know of the run before its first change: when it started, its
/// working directory, the folder of every drive and the text file's name.
int StartJournal(JournalWriter& journal, const HostServices& services, const host::DiskPath& textFile,
                 const host::DrivesGiven& drives);

/// Why the journal file `journal` (made already) may not be used: it lies inside the folder of
/// a drive (the working directory standing in for one included), where the script could write
/// records into it. Empty when it lies outside every drive.
std::string JournalInsideDrive(const std::string& journal, const HostServices& services);

class JournalDisk : public host::DiskDecorator {
 public:
  /// `current` completes DOS paths without a drive letter, so that the journal names every
  /// entry by its drive and its path from the root, as an undo finds it whatever the current
  /// drive is then; nullptr leaves them as they are.
  JournalDisk(host::Disk& below, JournalWriter& journal, const host::CurrentDrive* current)
      : DiskDecorator(below), journal_(journal), current_(current) {}

  host::OpenResult Open(const host::DiskPath& path, host::OpenMode mode) override;
  host::OpenResult Create(const host::DiskPath& path) override;
  int Delete(const host::DiskPath& path) override;
  int MakeDirectory(const host::DiskPath& path) override;
  int RemoveDirectory(const host::DiskPath& path) override;
  int Replace(const host::DiskPath& from, const host::DiskPath& to) override;
  /// The disk's own replacement (links followed, the new file's name its own), recorded: the
  /// target's previous content before, the new file as soon as it is made.
  host::ReplacementResult BeginReplacement(const host::DiskPath& target, std::string_view tempName) override;

  /// Records, before a file is changed, what undoes the change: for a file the journal has not
  /// seen, its content (or that it is new); for one it has, that it changes again.
  int BeforeFileChange(const host::DiskPath& path);
  /// Records the state a change left the file in: its stamp, or that it is gone.
  void AfterFileChange(const host::DiskPath& path);
  void AfterFileChange(const host::DiskPath& path, const host::FileStamp& stamp);
  /// Records that the entry is gone.
  void Gone(const host::DiskPath& path);

 private:
  /// The path under which the journal names the entry: the first spelling it saw.
  const host::DiskPath& Named(const host::DiskPath& path);

  JournalWriter& journal_;
  const host::CurrentDrive* current_;
  std::unordered_map<std::string, host::DiskPath> names_;
  /// The files the journal has seen, and whether each was there before the run.
  std::unordered_map<std::string, bool> filesSeen_;
  std::set<std::string> foldersSeen_;
};

/// The journaled run's command runner: a program's changes do not pass through the disk, so the
/// journal names each program before it runs, and an undo says that it cannot take them back.
class JournalRunner : public host::RunnerDecorator {
 public:
  JournalRunner(host::CommandRunner& below, JournalWriter& journal) : RunnerDecorator(below), journal_(journal) {}
  int Run(const std::string& program, const std::vector<std::string>& arguments) override {
    std::vector<std::string> fields{Escape(program)};
    for (const std::string& word : arguments) fields.push_back(Escape(word));
    journal_.Append("program", fields, true);
    return below_.Run(program, arguments);
  }

 private:
  JournalWriter& journal_;
};

}  // namespace kolu::tools
