// The host services one run is given: the narrow interfaces through which the program reaches
// what stands in for MS-DOS and the PC-9801. A run fills every service left out with its
// stand-in (host/stand_ins.h), so none of them is ever null inside the program.
#pragma once

namespace kolu::host {
class DosConsole;
class Disk;
class CurrentDrive;
class KeySource;
class ClockSource;
class Environment;
class CommandRunner;
class Renderer;
class TerminalControl;
class KeyWaitWatcher;
class DiskSets;
}  // namespace kolu::host

namespace kolu {

struct HostServices {
  host::DosConsole* Console = nullptr;
  host::Disk* Disk = nullptr;
  /// The current drive and directories the disk completes paths without a drive letter from.
  host::CurrentDrive* Current = nullptr;
  host::KeySource* Keys = nullptr;
  host::ClockSource* Clock = nullptr;
  host::Environment* Environment = nullptr;
  host::CommandRunner* Runner = nullptr;
  host::Renderer* Renderer = nullptr;
  host::TerminalControl* Terminal = nullptr;
  /// Told of every key wait; none in an ordinary run.
  host::KeyWaitWatcher* KeyWaits = nullptr;
  /// The drives that hold a set of disks, one in the drive at a time.
  host::DiskSets* Sets = nullptr;
};

}  // namespace kolu
