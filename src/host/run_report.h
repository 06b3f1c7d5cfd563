// The run report: what a run passed over without a word, or showed only on its screen, kept
// while the script runs and written on standard error once the terminal is given back. A clean
// run reports nothing.
//
// Whatever acts on the user's behalf records what it could not do: the statements, the EXEC
// runner, the built-in commands, the disk's wrappers. A record is one kind, the script line it
// happened on (0 for none) and one line of UTF-8 text, which should name what was not done
// and why ("COPY: source A:\SETUP.EXE not found, nothing copied").
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kolu::host {

/// The kinds of record, in the order the report groups them. A new kind goes before kCount,
/// with its summary in run_report.cc.
enum class ReportKind : uint8_t {
  kScriptError,        ///< a script error, fatal or not: its message and an English gloss
  kCopySourceMissing,  ///< COPY could not open its source
  kCopyNotCreated,     ///< COPY could not create its destination
  kCopyShort,          ///< COPY wrote fewer bytes than the source holds (a full disk)
  kDeleteFailed,       ///< DELETE left its file
  kMkdirFailed,        ///< MKDIR made no directory
  kRmdirFailed,        ///< RMDIR removed no directory
  kProgramNotStarted,  ///< EXEC could not start its program
  kProgramNotRunHere,  ///< a DOS program that cannot run on this host
  kArchiveProblem,     ///< the built-in LHA could not extract a member, or read an archive
  kBatchProblem,       ///< a batch file that stopped early (a missing label, a loop, too deep)
  kDriveNotMapped,     ///< a drive the script used has no folder
  kKeysLeft,           ///< keys of the key script were never read
  kDiskChanged,        ///< a disk of a set went into its drive: a note, no failure
  kCount
};

/// How each drive letter was given, A: first: its folder or image and what the person wrote
/// ("--drive D=", "KOLU_DRIVE_D"); both empty for a letter not given.
struct DriveGiven {
  std::string Folder;
  std::string From;
};
using DrivesGiven = std::array<DriveGiven, 26>;

class RunReport {
 public:
  /// How many records of one kind the report shows; the rest are counted.
  static constexpr size_t kShownPerKind = 10;

  /// Records one thing the run did not do. `line` is the script line (0: none).
  void Record(ReportKind kind, uint32_t line, std::string text);
  /// Records the drive once, however often it is used: the first line that used it.
  void DriveNotMapped(char letter, uint32_t line);
  /// How the drives were given, for the lines about a drive without a folder.
  void GiveDrives(DrivesGiven given) { given_ = std::move(given); }
  /// Why drive `letter` has no folder, for a message: "not mapped (set KOLU_DRIVE_D or --drive
  /// D=DIR)", or, when it was given, "mapped to FOLDER (--drive D=), which is missing or no
  /// folder", naming it as the person did.
  std::string WhyNoDriveFolder(char letter) const;

  bool Empty() const { return total_ == 0; }
  /// True when the report holds more than notes (the disks that went in): a strict run fails.
  bool HasFailures() const { return total_ > counts_[static_cast<size_t>(ReportKind::kDiskChanged)]; }
  size_t Count(ReportKind kind) const { return counts_[static_cast<size_t>(kind)]; }

  /// The last script error recorded ended the run: it heads the report, whatever came before.
  void LastScriptErrorEndedTheRun();

  /// The report, one line each ("SCRIPT:LINE: text"): the script error that ended the run
  /// first, then grouped by kind, at most kShownPerKind of each and then a line with the number
  /// left out; empty when nothing was recorded.
  std::string Render(std::string_view scriptName) const;

 private:
  struct Entry {
    uint32_t Line = 0;
    std::string Text;
  };
  static constexpr size_t kKinds = static_cast<size_t>(ReportKind::kCount);
  std::array<std::vector<Entry>, kKinds> shown_;
  std::array<size_t, kKinds> counts_{};
  /// The last script error recorded, and whether it ended the run.
  Entry lastScriptError_;
  bool fatal_ = false;
  size_t total_ = 0;
  std::string drivesSeen_;
  DrivesGiven given_;
};

}  // namespace kolu::host
