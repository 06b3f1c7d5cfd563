/*
 * Wraps another key source and lets one press, kDiskChooser, start a loop that takes the following
 * presses for itself. The loop keeps a drive and a selected disk, draws the list anew on each turn
 * and ends with a kChangeDisk press or with nothing. No disk is moved here; whoever takes the
 * press has to do that. Other presses pass through unchanged while the chooser is closed.
 */
#include "host/keys/disk_chooser.h"

#include <algorithm>
#include <string>

#include "host/signals/ending_signals.h"

namespace kolu::host {
namespace {

constexpr uint16_t kWidth = 40;  // the frame's inner cells
constexpr uint8_t kColor = 7;

// Host names are shown in ASCII: a byte beyond it is a "?", so that every cell holds one byte.
std::string Cells(const std::string& text, size_t width) {
  std::string out;
  for (const char c : text) {
    if (out.size() == width) break;
    const auto byte = static_cast<unsigned char>(c);
    // The rest of a UTF-8 character adds no cell.
    if ((byte & 0xC0) == 0x80) continue;
    // The lead byte of a longer character gives its single "?": a three-byte kanji before "1.FDI"
    // comes out as "?1.FDI".
    out += byte >= 0x20 && byte < 0x7F ? c : '?';
  }
  return out;
}

void Put(console::TextScreen& screen, uint16_t x, uint16_t y, const std::string& text) {
  screen.PutText(x, y, language::CountedString(std::string_view(text)), kColor);
}

// The bytes must be exactly this one character, so a two-byte Shift-JIS character does not match
// through one of its halves.
bool IsText(const KeyPress& press, char c) { return press.Key == kNoKeyNumber && press.Bytes == std::string(1, c); }

}  // namespace

void DrawDiskChooser(console::TextScreen& screen, const DiskSet& set, size_t selected, bool severalSets) {
  const auto& members = set.Members();
  const size_t shown = std::min<size_t>(members.size(), 18);
  // Counted from the top edge, the title is at 1, the disks at 2 to shown + 1 and the help at
  // shown + 2. With three disks the height is 6 and the help sits at 5.
  const uint16_t height = static_cast<uint16_t>(shown + 3);
  const uint16_t x = (console::kScreenColumns - kWidth - 2) / 2;
  const uint16_t y = 2;
  screen.DrawFrame(x, y, height, kWidth + 1, kColor);
  Put(screen, x + 2, y + 1, Cells("Disk in drive " + std::string(1, set.Letter()) + ":", kWidth - 2));
  // The list scrolls so that the chosen disk stays in view.
  const size_t first = selected >= shown ? selected - shown + 1 : 0;
  // With 20 disks and the last one selected (19), `first` is 19 - 18 + 1 = 2, so the 18 rows show
  // disks 3 to 20.
  for (size_t row = 0; row < shown; ++row) {
    const size_t i = first + row;
    // The star marks the disk now in the drive and the bar the selected one; they part as soon as
    // an arrow moves the selection.
    const std::string mark = i == set.InDrive() ? "* " : "  ";
    const std::string line = mark + std::to_string(i + 1) + " " + members[i].Name;
    const auto rowY = static_cast<uint16_t>(y + 2 + row);
    Put(screen, x + 2, rowY, Cells(line, kWidth - 2));
    if (i == selected) screen.HighlightBar(x + 1, rowY, kWidth - 1, kColor);
  }
  const std::string help = severalSets ? "Up Down Enter, Left Right: drive, Esc" : "Up Down 1-9 Enter, Esc: no change";
  Put(screen, x + 2, static_cast<uint16_t>(y + height - 1), Cells(help, kWidth - 2));
  screen.CursorShown = false;
}

std::optional<KeyPress> DiskChooserKeys::TakeKey() {
  std::optional<KeyPress> press = inner_.TakeKey();
  if (!press || press->Key != kDiskChooser) return press;
  // Choose reads sets[0] at once, so it must not be entered without a set.
  if (sets_.All().empty()) return std::nullopt;  // no set: F12 does nothing
  std::optional<KeyPress> choice = Choose();
  // Choose has several exits; restoring the screen here covers them all, whether or not a disk was
  // chosen.
  surface_.ShowPlain();
  return choice;
}

std::optional<KeyPress> DiskChooserKeys::Choose() {
  const std::vector<DiskSet*>& sets = sets_.All();
  size_t drive = 0;
  size_t selected = sets[0]->InDrive();
  for (;;) {
    const DiskSet& set = *sets[drive];
    surface_.ShowOver([&](console::TextScreen& screen) { DrawDiskChooser(screen, set, selected, sets.size() > 1); });
    // A signal that asks the run to end closes the chooser: the run ends at its key wait.
    if (PendingEndingSignal() != 0) return std::nullopt;
    std::optional<KeyPress> key = inner_.TakeKey();
    if (!key) {
      // An interrupted wait also goes back to the top, where the list is redrawn and a pending
      // ending signal is noticed.
      const KeyWait wait = inner_.WaitForKey(kNoDeadline);
      if (wait == KeyWait::kNoMoreKeys) return std::nullopt;
      continue;
    }
    const size_t count = set.Members().size();
    // Adding `count` first keeps the unsigned value from going below zero: with three disks, Up
    // from 0 gives (0 + 3 - 1) % 3 = 2. The set must hold at least one disk.
    if (key->Key == kUpArrow) selected = (selected + count - 1) % count;
    else if (key->Key == kDownArrow) selected = (selected + 1) % count;
    else if (key->Key == kLeftArrow || key->Key == kRightArrow) {
      drive = (drive + (key->Key == kLeftArrow ? sets.size() - 1 : 1)) % sets.size();
      // A selection means nothing in another set, which may be shorter, so it starts again at the
      // disk in that drive.
      selected = sets[drive]->InDrive();
    } else if (IsText(*key, '\x1b') || key->Key == kDiskChooser) {
      return std::nullopt;
    } else if (key->Key == kNoKeyNumber && key->Bytes.size() == 1 && key->Bytes[0] >= '1' && key->Bytes[0] <= '9') {
      const size_t number = static_cast<size_t>(key->Bytes[0] - '0');
      // A digit chooses at once, without Enter. One above the count is ignored and the list stays
      // open; disks from 10 on are reached with the arrows.
      if (number <= count) return KeyPress{kChangeDisk, std::string(1, set.Letter()) + std::to_string(number)};
    } else if (IsText(*key, '\r')) {
      return KeyPress{kChangeDisk, std::string(1, set.Letter()) + std::to_string(selected + 1)};
    }
  }
}

}  // namespace kolu::host
