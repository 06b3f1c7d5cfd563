// The current drive and the current directory of each drive, as DOS keeps them: a path without
// a drive letter is found on the current drive ("\X" from its root, "X" from its current
// directory), and "C:X" from the current directory of C:.
//
// At the start of a run the current drive is the mapped drive whose folder holds the working
// directory (the deepest, when folders nest), its current directory the working directory's
// place inside it. When no mapped drive holds it, the working directory itself stands in as the
// root of a drive: the first unmapped letter from A: (installers are started from the floppy).
// KOLU_CURRENT_DRIVE names the letter instead: a mapped drive becomes current (at the working
// directory's place when it holds it, else at its root); an unmapped one is the stand-in.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kolu::host {

class Disk;

inline constexpr int kDriveCount = 26;

/// Where a run starts.
struct StartingDrive {
  int Index = 0;                 // 0 for A: ... 25 for Z:
  std::string Directory = "\\";  // DOS path inside the drive, from its root (Shift-JIS)
  std::string StandIn;           // the host folder standing in for the drive; empty for a mapped one
};

/// Chooses the starting drive from the drive folders (empty: unmapped), the working directory
/// and the letter KOLU_CURRENT_DRIVE gives (0: none). Folders are compared as the host
/// resolves them (links followed).
StartingDrive ChooseStartingDrive(const std::array<std::string, kDriveCount>& folders,
                                  const std::string& workingDirectory, char givenLetter);

/// The current drive and directories of a run. CD, CHDIR and a bare drive letter change them.
class CurrentDrive {
 public:
  CurrentDrive() { directories_.fill("\\"); }

  int Index() const { return index_; }
  char Letter() const { return static_cast<char>('A' + index_); }
  /// The current directory of a drive (of the current one without an index), from its root:
  /// "\" or "\SUB\DIR".
  const std::string& Directory(int index = -1) const { return directories_.at(index < 0 ? index_ : index); }

  /// Makes the drive of `index` current (a bare "C:"); its directory stays what it was.
  void SetDrive(int index) { index_ = index; }
  /// Sets a drive's current directory: a path from its root, "\" between names (no check that
  /// it exists: the caller has made sure).
  void SetDirectory(int index, std::string_view directory);

  /// The full DOS path, with a drive letter and from the root, that a DOS path stands for:
  /// "X" and "\X" on the current drive, "C:X" from C:'s current directory. "" is the current
  /// directory itself. ".." is left for the disk to resolve (it never climbs above a root).
  std::string Complete(std::string_view dosPath) const;

 private:
  int index_ = 0;
  std::array<std::string, kDriveCount> directories_;
};

/// CD (CHDIR) path: makes the directory the current directory of its drive (the current drive
/// for a path without a letter), ".." and "." worked out, never above the root. 0, or ENOENT
/// when `disk` has no such directory (DOS: path not found); the current directory then stays.
int ChangeDirectory(Disk& disk, CurrentDrive& current, std::string_view dosPath);

/// A bare drive letter ("C:"): makes that drive current; false, and nothing changed, when no
/// folder serves it (DOS: invalid drive).
bool ChangeDrive(Disk& disk, CurrentDrive& current, char letter);

}  // namespace kolu::host
