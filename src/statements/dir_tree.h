// The directory tree of DIRSELECT: every directory below a start directory, read depth first
// into a list, shown as indented rows with line graphics inside a frame across the screen.
//
// The list has no fixed size and no depth limit: positions, parent numbers and depths are full
// integers. A row whose lines or name would run past column 77 is cut at the frame's right
// side. Whether a vertical line continues in a row's column block k is whether the entry's
// ancestor at depth k has a later sibling; it is read from the ancestors when the row is drawn.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/disk/disk.h"
#include "run/run_state.h"

namespace kolu::statements {

/// One directory found below the start directory.
struct DirNode {
  /// 1 for a subdirectory of the start directory, 2 for one below that, and so on.
  uint32_t Depth = 1;
  /// The number (from 0, in DirNodes order) of the entry of the directory that holds this one;
  /// not used for depth 1.
  uint32_t Parent = 0;
  /// The directory's name as the directory search reports it (its DOS name).
  std::string Name;
  /// No further directory follows this one in its parent directory.
  bool IsLast = true;
};

/// Everything one DIRSELECT holds: its window on the screen, the list and the selection.
struct DirSelection {
  uint16_t Y = 0;  ///< row of the frame's top edge
  uint16_t H = 0;  ///< number of list rows
  std::vector<DirNode> DirNodes;
  size_t DirTop = 0;     ///< the entry in the first list row
  size_t DirCursor = 0;  ///< the list row of the highlight, 0 the first
  /// The clock-source time at which the screen last went to the terminal during the scan.
  uint64_t LastShown = 0;
};

/// The four-cell blocks of line graphics left of a name.
enum class BranchKind : uint8_t {
  kTee = 1,       ///< ├───
  kVertical = 2,  ///< │ and three blanks
  kCorner = 3,    ///< └───
  kBlank = 4,     ///< four blanks
};

/// The text shown before the scan's running count on the frame's top edge.
inline constexpr std::string_view kScanMessage = "Now Reading Directorys";
/// The terminal is brought up to the running count at most this often while the scan runs.
inline constexpr uint64_t kScanShowMicros = 50000;
/// The last column a row may write: the frame's right side stands in column 78.
inline constexpr int kLastTreeColumn = 77;

/// Reads every directory below `folder` (a host folder, or a DOS directory ending in "\" on a
/// drive that has no host folders, such as a disk image) into `selection.DirNodes`, depth
/// first in name order, writing the running count on the frame's top edge as entries are
/// found. A folder that cannot be searched gives no entries. A folder that is one of its own
/// ancestors (reached again through a link) is listed but not read again; a link that leads out
/// of `driveFolder`, the folder of the drive, is not listed.
void ScanDirectoryTree(RunState& state, DirSelection& selection, const host::DiskPath& folder,
                       const std::string& driveFolder);

/// Writes the list rows from entry `top` on; rows without an entry are not written.
void DrawTreeRows(RunState& state, const DirSelection& selection, size_t top);

/// Writes one four-cell block of line codes at (column, row), character plane only; cells past
/// column 77 are not written.
void DrawTreeBranch(RunState& state, int column, int row, BranchKind kind);

/// The path of entry `entry` below the start path: the names of its ancestors and its own, each
/// followed by "\".
std::string TreePath(const DirSelection& selection, size_t entry);

}  // namespace kolu::statements
