// Paths of the command processor's commands made whole: the current drive and directory (of
// the run's disk, which CD and a bare drive letter change) written out, "." and ".." worked out.
#pragma once

#include <string>
#include <string_view>

namespace kolu::host {
class CurrentDrive;
}

namespace kolu::commands {

/// The drive letter of a DOS path (upper case), or 0 when it has none.
char DriveOf(std::string_view path);

/// The path made whole: "X" on C: in \GAME is "C:\GAME\X", "D:X" is D:'s current directory and
/// X, "." and ".." are worked out (never above the root), "" is the current directory itself.
std::string FullPath(const host::CurrentDrive& current, std::string_view path);

}  // namespace kolu::commands
