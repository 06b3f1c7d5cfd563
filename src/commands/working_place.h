// The command processor's current drive and directory: CD and a bare drive letter change them
// for the rest of the run, as on DOS, where they belong to the system and not to the child that
// changed them. The commands resolve their paths through it.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kolu::commands {

class WorkingPlace {
 public:
  virtual ~WorkingPlace() = default;
  /// The current drive, 'A' to 'Z', or 0 while none was chosen: a path without a drive letter
  /// is then left to the disk's own rule.
  virtual char CurrentDrive() const = 0;
  /// The current directory of a drive from its root, without the drive: "\" or "\GAME\DATA".
  virtual std::string CurrentDirectory(char drive) const = 0;
  virtual void SetCurrentDrive(char drive) = 0;
  virtual void SetCurrentDirectory(char drive, std::string directory) = 0;
};

/// A working place that remembers what the commands set; every drive starts at its root.
class RememberedPlace : public WorkingPlace {
 public:
  char CurrentDrive() const override { return drive_; }
  std::string CurrentDirectory(char drive) const override;
  void SetCurrentDrive(char drive) override { drive_ = drive; }
  void SetCurrentDirectory(char drive, std::string directory) override;

 private:
  char drive_ = 0;
  std::array<std::string, 26> directories_;
};

/// The drive letter of a DOS path (upper case), or 0 when it has none.
char DriveOf(std::string_view path);

/// The path made whole: the drive and the current directory it is relative to are written out,
/// and "." and ".." are worked out (never above the root): "X" on C: in \GAME is "C:\GAME\X".
/// Without a drive letter and without a current drive the path is left as it is.
std::string FullPath(const WorkingPlace& place, std::string_view path);

}  // namespace kolu::commands
