#include "console/file_browser.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.h"
#include "console/text_screen.h"
#include "host/disk/disk.h"
#include "host/disk/dos_names.h"
#include "language/text_helpers.h"
#include "run/reporters.h"
#include "run/run_state.h"

namespace kolu::console {
namespace {

using language::SizedString;

constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kReturn = 0x0D;
constexpr uint8_t kEscape = 0x1B;

/// "このﾃﾞｨﾚｸﾄﾘ "
constexpr std::string_view kThisDirectoryText = "\x82\xb1\x82\xcc\xc3\xde\xa8\xda\xb8\xc4\xd8\x20";
/// " 親 ﾃﾞｨﾚｸﾄﾘ "
constexpr std::string_view kParentDirectoryText = "\x20\x90\x65\x20\xc3\xde\xa8\xda\xb8\xc4\xd8\x20";
constexpr std::string_view kDrivePrompt = "Select Disk Drive = [";
constexpr std::string_view kBell = "\x07";

constexpr int kSlotCells = 12;
/// Screen columns from one column of slots to the next.
constexpr int kSlotPitch = 15;
/// HighlightBar and ClearHighlight cover w + 1 cells.
constexpr uint16_t kSlotBar = kSlotCells - 1;
constexpr int kNameCapacity = 13;
constexpr int kNamePart = 8;
constexpr int kExtensionPart = 4;

struct BrowserEntry {
  SizedString<kNameCapacity> Name{std::string(kNameCapacity, ' ')};
  uint8_t EntryType = entry_type::kEmpty;
};

// The position of the last path separator "\" of the text that is no second byte of a
// Shift-JIS character, or -1. With `slash`, "/" separates as well.
int LastSeparator(std::string_view text, bool slash) {
  int last = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (host::IsSjisLead(c) && i + 1 < text.size()) {
      ++i;
    } else if (c == '\\' || (slash && c == '/')) {
      last = static_cast<int>(i);
    }
  }
  return last;
}

// The listing of one directory, the page and cursor over it, and the drawing of both.
class FileBrowser {
 public:
  FileBrowser(RunState& state, uint16_t x, uint16_t y, uint16_t rows, uint16_t cols, uint8_t caseFlag)
      : state_(state),
        screen_(state.Screen),
        x_(x),
        y_(y),
        // No caller passes fewer than one row or column; the page arithmetic needs both.
        rows_(std::max<int>(rows, 1)),
        cols_(std::clamp<int>(cols, 1, kMaxBrowserColumns)),
        pageSlots_(rows_ * cols_),
        caseFlag_(caseFlag),
        entries_(kEntrySlots) {}

  CountedString Run(const CountedString& path);

 private:
  bool ReadDirectory(const CountedString& dir);
  void ChangeDirectory(const CountedString& name);
  void DrawPage();
  uint8_t CurrentEntryType() const { return EntryAt(CursorEntry()).EntryType; }

  bool KeyLoopStep();
  void DrivePrompt();
  void MoveCursor();
  void DrawEntry(int column, int row, const BrowserEntry& entry);
  void DrawBrowserFrame(uint8_t color) {
    screen_.DrawFrame(static_cast<uint16_t>(x_ - 1), y_, static_cast<uint16_t>(rows_ + 1),
                      static_cast<uint16_t>(cols_ * kSlotPitch - 2), color);
  }

  // Entry numbers run from 1; those outside the table are empty slots.
  const BrowserEntry& EntryAt(int number) const {
    static const BrowserEntry kEmptyEntry;
    return number >= 1 && number <= kEntrySlots ? entries_[number - 1] : kEmptyEntry;
  }
  int EntryNumber(int page, int column, int row) const { return page * pageSlots_ + column * rows_ + row + 1; }
  int CursorEntry() const { return EntryNumber(page_, column_, row_); }
  int LastPage() const { return count_ == 0 ? 0 : (count_ - 1) / pageSlots_; }
  void PlaceCursorOn(int number) {
    page_ = (number - 1) / pageSlots_;
    column_ = ((number - 1) % pageSlots_) / rows_;
    row_ = (number - 1) % rows_;
  }
  uint16_t SlotX(int column) const { return static_cast<uint16_t>(x_ + kSlotPitch * column); }
  uint16_t SlotY(int row) const { return static_cast<uint16_t>(y_ + 1 + row); }

  RunState& state_;
  TextScreen& screen_;
  const uint16_t x_, y_;
  const int rows_, cols_, pageSlots_;
  uint8_t caseFlag_;
  std::vector<BrowserEntry> entries_;
  SizedString<CountedString::kMaxCapacity> directory_;
  int count_ = 0;
  int page_ = 0, lastPage_ = 0;
  int column_ = 0, row_ = 0;
};

CountedString FileBrowser::Run(const CountedString& path) {
  screen_.ShowCursor(false);
  directory_ = path;
  if (!ReadDirectory(directory_)) return CountedString();
  DrawBrowserFrame(5);
  page_ = 0;
  lastPage_ = LastPage();
  column_ = row_ = 0;
  DrawPage();
  // A flag that an earlier statement left raised must not move the cursor here.
  ResetKeyFlags(state_);
  while (KeyLoopStep()) {
  }
  if (state_.Keyboard.LastKey == kEscape) {
    screen_.ShowCursor(true);
    return CountedString();
  }
  CountedString result = directory_;
  result.Append(language::StripBlanks(EntryAt(CursorEntry()).Name));
  DrawBrowserFrame(0);
  return result;
}

// One key: false when the browser ends, by ESC or by the choice of a file.
bool FileBrowser::KeyLoopStep() {
  const uint8_t type = CurrentEntryType();
  DrawEntry(column_, row_, EntryAt(CursorEntry()));
  screen_.HighlightBar(SlotX(column_), SlotY(row_), kSlotBar, type);
  uint8_t& key = state_.Keyboard.LastKey;
  key = ReadKey(state_);
  screen_.ClearHighlight(SlotX(column_), SlotY(row_), kSlotBar);

  if (key == kBackspace) {
    ChangeDirectory(CountedString(".."));
    DrawPage();
  }
  if (key == 'L' || key == 'l') DrivePrompt();
  if (key == 'G' || key == 'g') {
    caseFlag_ = caseFlag_ != 0 ? 0 : 1;
    DrawPage();
  }
  if (key == kReturn) {
    if (CurrentEntryType() != entry_type::kDirectory) return false;
    ChangeDirectory(language::StripBlanks(EntryAt(CursorEntry()).Name));
    DrawPage();
  }
  const Keyboard& keys = state_.Keyboard;
  if (keys.KeyRollUp || keys.KeyRollDown) {
    if (keys.KeyRollUp && page_ < lastPage_) ++page_;
    if (keys.KeyRollDown && page_ > 0) --page_;
    column_ = row_ = 0;
    DrawPage();
  }
  MoveCursor();
  return key != kEscape;
}

// The arrows, then the wraps at the edges of the page. A step onto an empty slot goes back to
// the first slot of the row or page; a step back past the first slot goes to the last entry of
// the page. The searches for an entry stop within the page: on a page without any entry the
// cursor comes to rest on its first slot.
void FileBrowser::MoveCursor() {
  const Keyboard& keys = state_.Keyboard;
  auto empty = [this] { return CurrentEntryType() == entry_type::kEmpty; };
  if (keys.KeyUp) --row_;
  if (keys.KeyDown) {
    ++row_;
    if (empty()) row_ = column_ = 0;
  }
  if (keys.KeyLeft) --column_;
  if (keys.KeyRight) {
    ++column_;
    if (empty()) column_ = 0;
  }
  if (row_ < 0) {
    row_ = rows_ - 1;
    if (--column_ < 0) column_ = cols_ - 1;
    while (empty()) {
      if (--row_ < 0) {
        row_ = rows_ - 1;
        if (--column_ < 0) {
          column_ = row_ = 0;
          break;
        }
      }
    }
  }
  if (row_ > rows_ - 1) {
    row_ = 0;
    ++column_;
  }
  if (column_ < 0) {
    column_ = cols_ - 1;
    while (empty()) {
      if (--column_ < 0) {
        column_ = 0;
        break;
      }
    }
  }
  if (column_ > cols_ - 1) column_ = 0;
  ResetKeyFlags(state_);
}

// L: asks for a drive letter in a small box. A letter lists that drive's root from its first
// page; any other key lists the same directory again. What lay under the box comes back.
void FileBrowser::DrivePrompt() {
  const uint16_t boxX = static_cast<uint16_t>(x_ + 15), boxY = static_cast<uint16_t>(y_ + 9);
  const uint16_t letterX = static_cast<uint16_t>(x_ + 38), textY = static_cast<uint16_t>(y_ + 10);
  // The box covers three rows from the cell left of its edge to its right side.
  constexpr int kBoxRows = 3, kBoxCells = 28;
  std::array<std::array<uint16_t, 2>, kBoxRows * kBoxCells> under{};
  auto offsetOf = [&](int row, int cell) {
    return CellOffset(static_cast<uint16_t>(boxX - 1 + cell), static_cast<uint16_t>(boxY + row));
  };
  for (int row = 0; row < kBoxRows; ++row) {
    for (int cell = 0; cell < kBoxCells; ++cell) {
      const uint16_t offset = offsetOf(row, cell);
      if (offset < kPlaneBytes) under[row * kBoxCells + cell] = {screen_.Chars[offset / 2], screen_.Attrs[offset / 2]};
    }
  }

  screen_.DrawFrame(boxX, boxY, 2, 26, 5);
  CountedString prompt(kDrivePrompt);
  prompt.Append(language::UpperCase(CountedString(directory_.View().substr(0, 1))));
  prompt.Append(']');
  screen_.PutText(static_cast<uint16_t>(x_ + 17), textY, prompt, 7);
  screen_.ShowCursor(true);
  screen_.SetCursor(letterX, textY);
  uint8_t& key = state_.Keyboard.LastKey;
  key = ReadKey(state_);
  screen_.ShowCursor(false);
  const uint8_t letter = key >= 'a' && key <= 'z' ? static_cast<uint8_t>(key - 0x20) : key;
  const bool accepted = letter >= 'A' && letter <= 'Z';
  if (accepted) {
    const char drive[] = {static_cast<char>(letter), ':', '\\'};
    screen_.PutText(letterX, textY, CountedString(std::string_view(drive, 1)), 7);
    directory_ = std::string_view(drive, 3);
    page_ = column_ = row_ = 0;
  }
  ReadDirectory(directory_);
  if (accepted) lastPage_ = LastPage();

  for (int row = 0; row < kBoxRows; ++row) {
    for (int cell = 0; cell < kBoxCells; ++cell) {
      const uint16_t offset = offsetOf(row, cell);
      if (offset >= kPlaneBytes) continue;
      screen_.Chars[offset / 2] = under[row * kBoxCells + cell][0];
      screen_.Attrs[offset / 2] = under[row * kBoxCells + cell][1];
    }
  }
  key = 0;  // the key typed at the prompt never ends the browser
  ResetKeyFlags(state_);
  DrawPage();
}

// Lists `dir` into the entry table in the disk's order; false when the search found nothing
// (a missing drive or directory, or a root without any entry). Entries past the table's end
// are passed over.
bool FileBrowser::ReadDirectory(const CountedString& dir) {
  std::fill(entries_.begin(), entries_.end(), BrowserEntry{});
  count_ = 0;
  std::string pattern(dir.View());
  pattern += "*.*";
  host::DosSearch search;
  if (!state_.Host.Disk->FindFirst(pattern, host::attribute::kAll, search)) return false;
  do {
    if (count_ == kEntrySlots) continue;
    BrowserEntry& entry = entries_[count_++];
    entry.Name = search.Found.Name;
    entry.EntryType = EntryTypeOf(search.Found.Attribute);
  } while (host::FindNext(search));
  return true;
}

// Enters the directory `name` of the listing: ".." climbs to the parent with the cursor on the
// directory just left, "." rings the bell and lists the directory again.
void FileBrowser::ChangeDirectory(const CountedString& name) {
  CountedString left;
  const bool up = name == std::string_view("..");
  if (up) {
    std::string_view dir = directory_.View();
    if (LastSeparator(dir, true) == static_cast<int>(dir.size()) - 1) dir.remove_suffix(1);
    const int cut = LastSeparator(dir, true);
    const bool drive = dir.size() >= 2 && dir[1] == ':';
    // A root such as A:\ has no parent; nor has a path without a drive and without a separator
    // before its last one, whose cut would leave "\", the host's own root.
    if (directory_.Length() <= 3 || (cut < 0 && !drive)) {
      page_ = column_ = row_ = 0;
      return;
    }
    // A:SUB\ climbs to A:\.
    const size_t kept = cut >= 0 ? cut + 1 : 2;
    left = dir.substr(kept);
    directory_ = AddBackslash(CountedString(dir.substr(0, kept)));
  } else if (name == std::string_view(".")) {
    run::WriteDos(state_, kBell);
  } else {
    CountedString entered = directory_;
    entered.Append(name);
    directory_ = AddBackslash(entered);
  }
  ReadDirectory(directory_);
  page_ = column_ = row_ = 0;
  lastPage_ = LastPage();
  if (!up) {
    row_ = 1;  // on "..", the second entry of a subdirectory
    return;
  }
  const std::string wanted = host::UpperDosName(left.View());
  for (int number = 1; number <= count_; ++number) {
    if (host::UpperDosName(language::StripBlanks(EntryAt(number).Name).View()) == wanted) {
      PlaceCursorOn(number);
      return;
    }
  }
}

void FileBrowser::DrawEntry(int column, int row, const BrowserEntry& entry) {
  screen_.PutText(SlotX(column), SlotY(row), EntryDisplayText(entry.Name, caseFlag_ != 0), entry.EntryType);
}

void FileBrowser::DrawPage() {
  static const CountedString kBlankSlot(std::string(kSlotCells, ' '));
  for (int column = 0; column < cols_; ++column) {
    for (int row = 0; row < rows_; ++row) {
      const int number = EntryNumber(page_, column, row);
      if (number <= count_) {
        DrawEntry(column, row, EntryAt(number));
      } else {
        screen_.PutText(SlotX(column), SlotY(row), kBlankSlot, 0);
      }
    }
  }
}

}  // namespace

uint8_t EntryTypeOf(uint8_t attribute) {
  namespace a = host::attribute;
  uint8_t type = entry_type::kFile;
  if (attribute & a::kReadOnly) type = entry_type::kReadOnly;
  if (attribute & a::kHidden) type = entry_type::kHidden;
  if (attribute & a::kSystem) type = entry_type::kSystem;
  if (attribute & a::kDirectory) type = entry_type::kDirectory;
  return type;
}

CountedString AddBackslash(const CountedString& path) {
  CountedString result(path.View().substr(0, kBrowserPathLength));
  const std::string_view text = result.View();
  if (text.empty() || LastSeparator(text, false) != static_cast<int>(text.size()) - 1) result.Append('\\');
  return result;
}

CountedString EntryDisplayText(const CountedString& name, bool asStored) {
  const CountedString stripped = language::StripBlanks(name);
  if (stripped == std::string_view(".")) return CountedString(kThisDirectoryText);
  if (stripped == std::string_view("..")) return CountedString(kParentDirectoryText);
  const std::string_view whole = name.View();
  const size_t dot = std::min(whole.find('.'), whole.size());
  std::string text(whole.substr(0, std::min<size_t>(dot, kNamePart)));
  text.resize(kNamePart, ' ');
  text += whole.substr(dot, kExtensionPart);
  text.resize(kSlotCells, ' ');
  if (!asStored) {
    // Only single-byte letters: a double-byte character keeps its second byte, so that it
    // stays the same character.
    for (size_t i = 0; i < text.size(); ++i) {
      const uint8_t c = static_cast<uint8_t>(text[i]);
      if (host::IsSjisLead(c) && i + 1 < text.size()) {
        ++i;
      } else if (c >= 'A' && c <= 'Z') {
        text[i] = static_cast<char>(c + 0x20);
      }
    }
  }
  return CountedString(text);
}

CountedString BrowseFiles(RunState& state, uint16_t x, uint16_t y, uint16_t rows, uint16_t cols,
                          const CountedString& path, uint8_t caseFlag) {
  FileBrowser browser(state, x, y, rows, cols, caseFlag);
  return browser.Run(path);
}

}  // namespace kolu::console
