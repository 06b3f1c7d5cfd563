#include "statements/dir_tree.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "console/clock.h"
#include "console/text_screen.h"
#include "host/disk/confine.h"
#include "host/disk/disk.h"
#include "host/text/charset.h"

namespace kolu::statements {
namespace {

using Identity = std::pair<uint64_t, uint64_t>;

// What the walk over the tree carries from level to level: the identities of the directories
// it has read. Links can lead to one folder from many places (and back up to an ancestor):
// each folder is read once, so the scan ends however the host's folders are linked.
struct TreeWalk {
  std::set<Identity> Read;
  /// The drive's folder as the host resolves it: a link that leads out of it is not followed.
  std::string DriveFolder;
};

// A name inside a folder of the walk: host folders join with "/", DOS directories (which end
// in "\\") with nothing.
host::DiskPath Join(const host::DiskPath& folder, const std::string& name) {
  const std::string& text = folder.Text();
  if (!folder.IsHost()) return host::DiskPath(text + name);
  if (!text.empty() && text.back() == '/') return host::DiskPath::Host(text + name);
  return host::DiskPath::Host(text + "/" + name);
}

host::DiskPath Below(const host::DiskPath& folder, const std::string& name) {
  host::DiskPath inside = Join(folder, name);
  return inside.IsHost() ? inside : host::DiskPath(inside.Text() + "\\");
}

// One directory of a listing that the tree takes.
struct FoundDirectory {
  std::string Name;
  std::string HostName;
  Identity Id;
  bool HasSuccessor = false;
};

// A folder of an inside folder lies inside too, unless it is a link: only those are followed
// to see where they lead.
bool LeadsOut(const TreeWalk& walk, const std::string& hostPath) {
  return host::LinkLeadsOut(hostPath, walk.DriveFolder);
}

// The directories of one folder, in the order of the search. An entry has a successor when
// the search delivers a further directory after it.
std::vector<FoundDirectory> ListDirectories(RunState& state, const TreeWalk& walk, const host::DiskPath& folder) {
  std::vector<FoundDirectory> found;
  std::vector<host::DosEntry> directories;
  for (host::DosEntry& entry : state.Host.Disk->FindDirectories(folder)) {
    // A link out of the drive is as if it were not there.
    if (folder.IsHost() && !entry.HostName.empty() && LeadsOut(walk, Join(folder, entry.HostName).Text())) continue;
    directories.push_back(std::move(entry));
  }
  for (size_t i = 0; i < directories.size(); ++i) {
    host::DosEntry& entry = directories[i];
    found.push_back(
        {std::move(entry.Name), std::move(entry.HostName), {entry.Device, entry.Inode}, i + 1 < directories.size()});
  }
  return found;
}

// Writes the count of entries found so far on the frame's top edge, and brings it to the
// terminal when the last showing is long enough ago.
void ShowCount(RunState& state, DirSelection& selection) {
  state.Screen.PutText(30, selection.Y, CountedString(std::to_string(selection.DirNodes.size())), 5);
  const uint64_t now = console::ClockSourceOf(state).NowMicros();
  if (now - selection.LastShown >= kScanShowMicros) {
    console::PresentScreen(state);
    selection.LastShown = now;
  }
}

void ScanFolder(RunState& state, DirSelection& selection, TreeWalk& walk, const host::DiskPath& folder, uint32_t depth,
                uint32_t parent) {
  for (FoundDirectory& directory : ListDirectories(state, walk, folder)) {
    DirNode node;
    node.Depth = depth;
    node.Parent = parent;
    node.Name = std::move(directory.Name);
    node.IsLast = !directory.HasSuccessor;
    selection.DirNodes.push_back(std::move(node));
    ShowCount(state, selection);
    // A folder read before (through a link) is listed but not read again.
    if (directory.HostName.empty() || !walk.Read.insert(directory.Id).second) continue;
    const auto number = static_cast<uint32_t>(selection.DirNodes.size() - 1);
    ScanFolder(state, selection, walk, Below(folder, directory.HostName), depth + 1, number);
  }
}

// The name of an entry followed by blanks, as many bytes as there are cells; a double-byte
// character that would be cut in two is left out.
CountedString NameCells(const std::string& name, int cells) {
  std::string text;
  for (size_t i = 0; i < name.size() && static_cast<int>(text.size()) < cells;) {
    const bool pair = host::IsSjisLead(static_cast<uint8_t>(name[i])) && i + 1 < name.size();
    const size_t width = pair ? 2 : 1;
    if (static_cast<int>(text.size() + width) > cells) break;
    text.append(name, i, width);
    i += width;
  }
  text.resize(static_cast<size_t>(cells), ' ');
  return CountedString(text);
}

void DrawTreeRow(RunState& state, const DirSelection& selection, size_t entry, int row) {
  const DirNode& node = selection.DirNodes[entry];
  // Levels whose block lies inside the frame: 4k <= 77.
  constexpr uint32_t kShownLevels = kLastTreeColumn / 4;
  std::array<bool, kShownLevels + 1> lineContinues{};
  for (const DirNode* up = &node; up->Depth > 1;) {
    up = &selection.DirNodes[up->Parent];
    if (up->Depth <= kShownLevels) lineContinues[up->Depth] = !up->IsLast;
  }
  const uint32_t depth = node.Depth;
  for (uint32_t k = 1; k < depth && k <= kShownLevels; ++k)
    DrawTreeBranch(state, static_cast<int>(4 * k), row, lineContinues[k] ? BranchKind::kVertical : BranchKind::kBlank);
  if (depth > kShownLevels) return;
  DrawTreeBranch(state, static_cast<int>(4 * depth), row, node.IsLast ? BranchKind::kCorner : BranchKind::kTee);
  const int nameColumn = static_cast<int>(4 * depth + 4);
  const int cells = kLastTreeColumn + 1 - nameColumn;
  if (cells <= 0) return;
  state.Screen.PutText(static_cast<uint16_t>(nameColumn), static_cast<uint16_t>(row), NameCells(node.Name, cells), 7);
}

}  // namespace

void ScanDirectoryTree(RunState& state, DirSelection& selection, const host::DiskPath& folder,
                       const std::string& driveFolder) {
  selection.LastShown = console::ClockSourceOf(state).NowMicros();
  console::PresentScreen(state);
  TreeWalk walk;
  if (folder.IsHost()) walk.DriveFolder = host::RealFolder(driveFolder);
  ScanFolder(state, selection, walk, folder, 1, 0);
}

void DrawTreeRows(RunState& state, const DirSelection& selection, size_t top) {
  for (size_t r = 0; r < selection.H; ++r) {
    if (top + r >= selection.DirNodes.size()) return;
    DrawTreeRow(state, selection, top + r, selection.Y + 1 + static_cast<int>(r));
  }
}

void DrawTreeBranch(RunState& state, int column, int row, BranchKind kind) {
  static constexpr std::array<std::array<uint8_t, 4>, 4> kCodes = {{
      {0x93, 0x95, 0x95, 0x95},  // ├───
      {0x96, ' ', ' ', ' '},     // │
      {0x9A, 0x95, 0x95, 0x95},  // └───
      {' ', ' ', ' ', ' '},
  }};
  const auto& codes = kCodes[static_cast<size_t>(kind) - 1];
  for (int i = 0; i < 4 && column + i <= kLastTreeColumn; ++i) {
    const uint32_t offset = static_cast<uint32_t>(row) * 160 + static_cast<uint32_t>(column + i) * 2;
    if (offset < console::kPlaneBytes) state.Screen.Chars[offset / 2] = codes[i];
  }
}

std::string TreePath(const DirSelection& selection, size_t entry) {
  std::vector<const std::string*> names;
  for (const DirNode* node = &selection.DirNodes[entry];;) {
    names.push_back(&node->Name);
    if (node->Depth <= 1) break;
    node = &selection.DirNodes[node->Parent];
  }
  std::string path;
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    path += **name;
    path += '\\';
  }
  return path;
}

}  // namespace kolu::statements
