// DIRSELECT(start, y, height): the user picks a directory below the start directory from its
// tree, shown in a frame across the screen with a highlight moved by the arrow keys; the value
// is the chosen directory's path, ending in "\".
#include <algorithm>
#include <optional>

#include "console/keyboard.h"
#include "console/text_screen.h"
#include "host/disk/current_drive.h"
#include "host/disk/disk.h"
#include "host/disk/dos_names.h"
#include "language/arguments.h"
#include "language/evaluators.h"
#include "language/scanners.h"
#include "language/tables.h"
#include "language/text_helpers.h"
#include "run/messages.h"
#include "run/reporters.h"
#include "statements/argument_forms.h"
#include "statements/dir_tree.h"
#include "statements/statements.h"

namespace kolu::statements {

using namespace language;

namespace {

constexpr uint8_t kReturn = 0x0D;

// The start directory from the first argument: a STRING variable's value, a concatenation or
// a quoted literal, always ending in "\".
CountedString StartPath(RunState& state, const CountedString& argument) {
  CountedString path = VariableFirstText(state, argument);
  if (path.Empty() || path[path.Length() - 1] != '\\') path.Append('\\');
  return path;
}

// One key of the selection: the arrows move the highlight and page the list.
void MoveSelection(RunState& state, DirSelection& selection) {
  const console::Keyboard& keys = state.Keyboard;
  const size_t count = selection.DirNodes.size();
  const size_t rows = selection.H;
  size_t& top = selection.DirTop;
  size_t& cursor = selection.DirCursor;
  if (keys.KeyDown) {
    if (top + cursor + 1 < count) {
      if (cursor == rows - 1) {
        ++top;
      } else {
        ++cursor;
      }
    }
  } else if (keys.KeyUp) {
    if (cursor > 0) {
      --cursor;
    } else if (top > 0) {
      --top;
    }
  } else if (keys.KeyRight) {
    const size_t lastTop = count > rows ? count - rows : 0;
    if (top < lastTop) top = std::min(top + rows, lastTop);
  } else if (keys.KeyLeft) {
    top = top > rows ? top - rows : 0;
  }
}

// Shows the tree and moves the highlight until RETURN. With no list row (an empty tree, or a
// height of 0) there is nothing to highlight and every key but RETURN does nothing.
void SelectEntry(RunState& state, DirSelection& selection, bool hasRows) {
  for (;;) {
    const auto row = static_cast<uint16_t>(selection.Y + 1 + selection.DirCursor);
    if (hasRows) state.Screen.HighlightBar(2, row, 75, 7);
    DrawTreeRows(state, selection, selection.DirTop);
    state.Keyboard.LastKey = console::ReadKey(state);
    if (hasRows) {
      state.Screen.ClearHighlight(2, row, 75);
      MoveSelection(state, selection);
    }
    console::ResetKeyFlags(state);
    if (state.Keyboard.LastKey == kReturn) return;
  }
}

// The start directory as its host folder, when its drive has one; else as the DOS path on a
// drive without host folders (a disk image), which the walk then follows through the disk's
// searches. Nothing when the drive is not mapped: its tree is empty, and the run report names
// the drive.
std::optional<host::DiskPath> StartFolder(RunState& state, const CountedString& start) {
  if (std::optional<std::string> folder = state.Host.Disk->Resolve(host::DiskPath(start.Str())))
    return host::DiskPath::Host(*folder);
  if (run::NoteUnmappedDrive(state, start.View())) return std::nullopt;
  return host::DiskPath(start.Str());
}

// The folder of the start directory's drive (empty on a drive without host folders).
std::string DriveFolder(RunState& state, const CountedString& start) {
  int index = host::DriveIndex(start.View());
  if (index < 0) index = state.Host.Current->Index();
  return state.Host.Disk->Resolve(std::string(1, static_cast<char>('A' + index)) + ":\\").value_or(std::string());
}

}  // namespace

CountedString DirSelectStatement(RunState& state, const CountedString& rightPart) {
  TakeArguments(state, rightPart, forms::kDirSelect);
  const CountedString startArgument = state.ArgSlots[1];
  const CountedString yArgument = state.ArgSlots[2];
  const CountedString heightArgument = state.ArgSlots[3];
  const CountedString start = StartPath(state, startArgument);
  const uint16_t y = EvalNumber(state, yArgument);
  const uint16_t height = EvalNumber(state, heightArgument);
  CheckRange(state, y, forms::kDirSelect.Args[1]);
  CheckRange(state, height, forms::kDirSelect.Args[2]);

  console::EditKeysInstalled editKeys(state);
  DirSelection selection;
  selection.Y = y;
  selection.H = height;
  state.Screen.DrawFrame(1, y, height + 1, 77, 7);
  state.Screen.PutText(2, y, CountedString(kScanMessage), 7);
  if (const std::optional<host::DiskPath> folder = StartFolder(state, start))
    ScanDirectoryTree(state, selection, *folder, DriveFolder(state, start));

  const bool hasRows = height > 0 && !selection.DirNodes.empty();
  SelectEntry(state, selection, hasRows);
  state.Screen.DrawFrame(1, y, height + 1, 77, 0);

  CountedString result = start;
  if (hasRows) result.Append(TreePath(selection, selection.DirTop + selection.DirCursor));
  return result;
}

}  // namespace kolu::statements
