#include "console/file_browser.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "host/disk/posix_disk.h"
#include "host/keys/key_script.h"
#include "host/terminal/dos_consoles.h"
#include "host/terminal/glyphs.h"
#include "run/program_end.h"
#include "run/run_state.h"
#include "test/test_support.h"

namespace kolu::console {
namespace {

namespace fs = std::filesystem;

/// "ソ": its second byte is 5Ch, the byte of "\".
const std::string kSo = "\x83\x5c";

TEST(EntryDisplayText, TwelveCellsForEveryName) {
  const struct {
    std::string name;
    bool asStored;
    std::string shown;
  } rows[] = {
      {"README.TXT", true, "README  .TXT"},
      {"A.C", true, "A       .C  "},
      {"MAKEFILE", true, "MAKEFILE    "},
      {"README.TXT", false, "readme  .txt"},
      {"SETUP~1.EXE", false, "setup~1 .exe"},
      {".", true, "\x82\xb1\x82\xcc\xc3\xde\xa8\xda\xb8\xc4\xd8\x20"},    // このﾃﾞｨﾚｸﾄﾘ
      {"..", false, "\x20\x90\x65\x20\xc3\xde\xa8\xda\xb8\xc4\xd8\x20"},  // 親 ﾃﾞｨﾚｸﾄﾘ
      {std::string(13, ' '), true, std::string(12, ' ')},                 // an empty slot
      // "アイ.TXT": the second bytes 41h and 43h are no letters; lower case keeps the characters.
      {"\x83\x41\x83\x43.TXT", false, "\x83\x41\x83\x43    .txt"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(EntryDisplayText(CountedString(row.name), row.asStored).Str(), row.shown);
  }
}

TEST(AddBackslash, EndsInOneBackslash) {
  const std::pair<std::string, std::string> rows[] = {
      {"A:\\", "A:\\"},
      {"A:\\FOO", "A:\\FOO\\"},
      {"", "\\"},
      {std::string(130, 'X'), std::string(127, 'X') + "\\"},
      {"A:\\" + kSo, "A:\\" + kSo + "\\"},  // the 5Ch of a double-byte character is no separator
  };
  for (const auto& [path, expected] : rows) {
    SCOPED_TRACE(path);
    EXPECT_EQ(AddBackslash(CountedString(path)).Str(), expected);
  }
}

TEST(EntryTypeOf, LaterAttributesWin) {
  const std::pair<int, int> rows[] = {
      {0x00, 6}, {0x20, 6}, {0x08, 6}, {0x01, 4}, {0x21, 4}, {0x02, 1},
      {0x03, 1}, {0x04, 3}, {0x07, 3}, {0x10, 5}, {0x12, 5}, {0x17, 5},
  };
  for (const auto& [attribute, type] : rows) {
    SCOPED_TRACE(attribute);
    EXPECT_EQ(EntryTypeOf(static_cast<uint8_t>(attribute)), type);
  }
}

// Drives A and B on scratch folders; the browser runs over a key script with the edit keys
// installed, as FILESELECT runs it.
class FileBrowserTest : public ::testing::Test {
 protected:
  static constexpr uint16_t kX = 5, kY = 3;

  void File(const std::string& relative) { scratch_.Write(relative, "x"); }
  void Folder(const std::string& relative) { scratch_.MakeFolders(relative); }
  // Files F01 .. Fnn (with `digits` digits) in a folder.
  void NumberedFiles(const std::string& folder, int count, int digits = 2) {
    for (int i = 1; i <= count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%0*d", digits, i);
      File(folder + "/" + name);
    }
  }

  // Runs the browser; the result, or "(ran out)" when the keys ran out while it waited.
  std::string Browse(const std::string& keys, uint16_t rows, uint16_t cols, const std::string& path = "A:\\",
                     uint8_t caseFlag = 1) {
    HostServices services;
    services.Disk = &disk_;
    services.Console = &console_;
    run_ = std::make_unique<test::TestRun>(keys, services);
    keys_ = &run_->Keys();
    state_ = &run_->State();
    console_.Attach(&state_->Screen);
    InstallEditKeys(*state_);
    try {
      return BrowseFiles(*state_, kX, kY, rows, cols, CountedString(path), caseFlag).Str();
    } catch (const run::ProgramEnd&) {
      return "(ran out)";
    }
  }

  // The shown text of `width` cells from (x, y), trailing blanks removed.
  std::string Cells(int x, int y, int width) const { return test::ScreenText(state_->Screen, x, y, width); }
  std::string Slot(int column, int row) const { return Cells(kX + 15 * column, kY + 1 + row, 12); }
  // The text of the highlighted slot, or "(none)".
  std::string Cursor() const {
    for (int y = 0; y < kScreenRows; ++y) {
      for (int x = 0; x < kScreenColumns; ++x) {
        if (state_->Screen.AttrAt(x, y) & kAttrReverse) return Cells(x, y, 12);
      }
    }
    return "(none)";
  }

  test::ScratchFolder scratch_{"kolu-browser"};
  const fs::path root_ = scratch_.Root();
  host::PosixDisk disk_{test::ScratchDrives(scratch_, "AB")};
  host::ScreenConsole console_;
  std::unique_ptr<test::TestRun> run_;
  host::ScriptedKeys* keys_ = nullptr;
  RunState* state_ = nullptr;
};

TEST_F(FileBrowserTest, PagesOfFortyFiveEntriesInTwoColumnsOfTen) {
  NumberedFiles("a", 45);
  EXPECT_EQ(Browse("", 10, 2), "(ran out)");
  EXPECT_EQ(Slot(0, 0), "F01");
  EXPECT_EQ(Slot(0, 9), "F10");
  EXPECT_EQ(Slot(1, 0), "F11");
  EXPECT_EQ(Slot(1, 9), "F20");
  EXPECT_EQ(Cursor(), "F01");

  // The last page is 2 with entries 41-45; ROLL UP there does nothing, ROLL DOWN goes back.
  EXPECT_EQ(Browse("RollUp RollUp RollUp", 10, 2), "(ran out)");
  EXPECT_EQ(Slot(0, 0), "F41");
  EXPECT_EQ(Slot(0, 4), "F45");
  EXPECT_EQ(Slot(0, 5), "");
  EXPECT_EQ(Slot(1, 0), "");
  EXPECT_EQ(Browse("RollUp RollUp RollUp RollDown Down", 10, 2), "(ran out)");
  EXPECT_EQ(Slot(0, 0), "F21");
  EXPECT_EQ(Cursor(), "F22");
  EXPECT_EQ(Browse("RollDown Enter", 10, 2), "A:\\F01");

  // With 40 entries the last page is 1.
  fs::remove_all(root_ / "a");
  NumberedFiles("a", 40);
  EXPECT_EQ(Browse("RollUp RollUp RollUp", 10, 2), "(ran out)");
  EXPECT_EQ(Slot(0, 0), "F21");
  EXPECT_EQ(Slot(1, 9), "F40");
}

TEST_F(FileBrowserTest, ArrowsWrapWithinThePage) {
  NumberedFiles("a", 45);
  const std::pair<std::string, std::string> rows[] = {
      {"Down", "F02"},
      {"Down Down Down Down Down Down Down Down Down Down", "F11"},  // off the column's foot
      {"Right", "F11"},
      {"Right Right", "F01"},  // right from the last column: column 0 of the same row
      {"Up", "F20"},           // up from the first slot: the last entry of the page
      {"Left", "F11"},
      {"Up Down", "F01"},  // down from the page's last slot: its first
      {"Up Right", "F10"},
      // The last page holds F41-F45 in the first column.
      {"RollUp RollUp Up", "F45"},
      {"RollUp RollUp Left", "F41"},
      {"RollUp RollUp Right", "F41"},
      {"RollUp RollUp Down Down Down Down", "F45"},
      {"RollUp RollUp Down Down Down Down Down", "F41"},  // down on the last entry
      {"RollUp RollUp Down Down Right", "F43"},
      {"RollUp RollUp Down Down Left", "F43"},
      // The key that follows a page change starts from the page's first slot.
      {"Down Down RollUp", "F21"},
  };
  for (const auto& [keys, cursor] : rows) {
    SCOPED_TRACE(keys);
    EXPECT_EQ(Browse(keys, 10, 2), "(ran out)");
    EXPECT_EQ(Cursor(), cursor);
    EXPECT_EQ(Browse(keys + " Enter", 10, 2), "A:\\" + cursor);
  }
}

TEST_F(FileBrowserTest, WrapsOverAShortLastColumn) {
  NumberedFiles("a", 15);  // column 1 holds F11-F15
  const std::pair<std::string, std::string> rows[] = {
      {"Up", "F15"},
      {"Down Down Down Down Down Down Down Left", "F08"},  // no entry left of it in column 1
      {"Down Down Down Down Down Down Down Right", "F08"},
      {"Down Down Left", "F13"},
      {"Right Down Down Down Down Down", "F01"},  // down on the last entry: the first slot
  };
  for (const auto& [keys, chosen] : rows) {
    SCOPED_TRACE(keys);
    EXPECT_EQ(Browse(keys + " Enter", 10, 2), "A:\\" + chosen);
  }
}

TEST_F(FileBrowserTest, EntersDirectoriesAndClimbsBackOntoTheOneLeft) {
  Folder("a/DIR1");
  File("a/DIR2/INNER.TXT");
  Folder("a/DIR3");
  File("a/SETUP.EXE");
  // Inside, the cursor starts on ".."; RETURN on it or BS climbs back onto DIR2.
  EXPECT_EQ(Browse("Down Enter", 10, 4), "(ran out)");
  EXPECT_EQ(Slot(0, 0), "このﾃﾞｨﾚｸﾄﾘ");
  EXPECT_EQ(Slot(0, 1), " 親 ﾃﾞｨﾚｸﾄﾘ");
  EXPECT_EQ(Slot(0, 2), "INNER   .TXT");
  EXPECT_EQ(state_->Screen.AttrAt(kX, kY + 1) >> 5, 5);  // directories in cyan
  EXPECT_EQ(state_->Screen.AttrAt(kX, kY + 3) >> 5, 6);  // files in yellow
  EXPECT_EQ(Cursor(), " 親 ﾃﾞｨﾚｸﾄﾘ");
  EXPECT_EQ(Browse("Down Enter Down Enter", 10, 4), "A:\\DIR2\\INNER.TXT");
  EXPECT_EQ(Browse("Down Enter Enter", 10, 4), "(ran out)");
  EXPECT_EQ(Slot(0, 0), "DIR1");
  EXPECT_EQ(Cursor(), "DIR2");
  EXPECT_EQ(Browse("Down Enter Down Bs Down Enter", 10, 4), "(ran out)");
  EXPECT_EQ(Slot(0, 2), "");  // DIR3 is empty
  EXPECT_EQ(Cursor(), " 親 ﾃﾞｨﾚｸﾄﾘ");
  // RETURN on "." rings the bell and lists the directory again with the cursor on "..".
  EXPECT_EQ(Browse("Down Enter Up Enter", 10, 4), "(ran out)");
  EXPECT_EQ(state_->Screen.Bells, 1u);
  EXPECT_EQ(Cursor(), " 親 ﾃﾞｨﾚｸﾄﾘ");
  // BS in the root puts the cursor on the first slot and changes nothing else.
  EXPECT_EQ(Browse("Down Down Bs", 10, 4), "(ran out)");
  EXPECT_EQ(Cursor(), "DIR1");
  EXPECT_EQ(state_->Screen.Bells, 0u);
}

TEST_F(FileBrowserTest, ClimbsBackOntoADirectoryOnALaterPage) {
  NumberedFiles("a", 30);
  File("a/ZDIR/X.TXT");  // entry 31: page 1, column 1, row 0
  EXPECT_EQ(Browse("RollUp Right Enter Bs", 10, 2), "(ran out)");
  EXPECT_EQ(Slot(0, 0), "F21");
  EXPECT_EQ(Cursor(), "ZDIR");
  EXPECT_EQ(Browse("RollUp Right Enter Bs Enter Down Enter", 10, 2), "A:\\ZDIR\\X.TXT");
}

TEST_F(FileBrowserTest, ClimbingFromADirectoryNotInTheListingStartsOnTheFirstSlot) {
  // The start names the folder by its host name; the parent lists it under its alias.
  NumberedFiles("a", 30);
  File("a/long name/X.TXT");
  EXPECT_EQ(Browse("Bs", 10, 2, "A:\\long name\\"), "(ran out)");
  EXPECT_EQ(Slot(0, 0), "F01");
  EXPECT_EQ(Cursor(), "F01");
  EXPECT_EQ(Browse("Down Down Enter", 10, 2, "A:\\long name\\"), "A:\\long name\\X.TXT");  // used unchanged
}

TEST_F(FileBrowserTest, ClimbingStopsWhereNothingIsLeftToCut) {
  File("a/SUB/X.TXT");
  EXPECT_EQ(Browse("Bs Enter Down Enter", 10, 2, "A:SUB\\"), "A:\\SUB\\X.TXT");
  // A start without a drive is a host folder; climbing from it must not reach the host's root.
  const fs::path before = fs::current_path();
  fs::current_path(root_ / "a");
  EXPECT_EQ(Browse("Bs Down Down Enter", 10, 2, "SUB\\"), "SUB\\X.TXT");
  fs::current_path(before);
}

TEST_F(FileBrowserTest, ShiftJisDirectoryWhoseLastByteIsABackslash) {
  // ソ's second byte is 5Ch: entering it must add a "\", climbing must cut the whole name.
  File("a/\xe3\x82\xbd/X.TXT");  // ソ in UTF-8 on the host
  File("a/Z.TXT");               // listed first: 5Ah comes before 83h
  EXPECT_EQ(Browse("Down Enter Down Enter", 10, 2), "A:\\" + kSo + "\\X.TXT");
  EXPECT_EQ(Browse("Down Enter Bs Up Enter", 10, 2), "A:\\Z.TXT");
  EXPECT_EQ(Browse("Down Enter Bs Enter Down Enter", 10, 2), "A:\\" + kSo + "\\X.TXT");
}

TEST_F(FileBrowserTest, DriveChange) {
  File("a/ON-A.TXT");
  NumberedFiles("b", 30);
  // During the prompt: the box, the current drive, the cursor on its letter.
  EXPECT_EQ(Browse("l", 10, 2), "(ran out)");
  EXPECT_EQ(Cells(kX + 17, kY + 10, 23), "Select Disk Drive = [A]");
  EXPECT_TRUE(state_->Screen.CursorShown);
  EXPECT_EQ(state_->Screen.CursorOffset, CellOffset(kX + 38, kY + 10));
  // A letter lists that drive from its first page; the box is gone, the frame whole again.
  EXPECT_EQ(Browse("RollUp L b", 10, 2), "(ran out)");
  EXPECT_EQ(Slot(0, 0), "F01");
  EXPECT_EQ(Cursor(), "F01");
  EXPECT_EQ(Slot(1, 8), "F19");
  EXPECT_EQ(Cells(kX + 27, kY + 10, 1), "│");
  EXPECT_EQ(Cells(kX + 28, kY + 9, 14), "");
  EXPECT_FALSE(state_->Screen.CursorShown);
  EXPECT_EQ(Browse("L b RollUp Enter", 10, 2), "B:\\F21");
  // Any other key lists the same directory again and the browser goes on.
  EXPECT_EQ(Browse("L Esc Enter", 10, 2), "A:\\ON-A.TXT");
  EXPECT_EQ(Browse("L Down Enter", 10, 2), "A:\\ON-A.TXT");
  // A drive without entries lists nothing; the arrows stay on the page, RETURN gives the root.
  EXPECT_EQ(Browse("L z Up Left Down Right Up Enter", 10, 2), "Z:\\");
  EXPECT_EQ(Browse("L z L a Enter", 10, 2), "A:\\ON-A.TXT");
}

TEST_F(FileBrowserTest, LowerCaseToggle) {
  File("a/README.TXT");
  EXPECT_EQ(Browse("G", 10, 2), "(ran out)");
  EXPECT_EQ(Slot(0, 0), "readme  .txt");
  EXPECT_EQ(Browse("g G", 10, 2), "(ran out)");
  EXPECT_EQ(Slot(0, 0), "README  .TXT");
  EXPECT_EQ(Browse("G Enter", 10, 2), "A:\\README.TXT");  // the name as stored
  EXPECT_EQ(Browse("", 10, 2, "A:\\", 0), "(ran out)");
  EXPECT_EQ(Slot(0, 0), "readme  .txt");
}

TEST_F(FileBrowserTest, EscapeKeepsTheBoxAndChoosingErasesIt) {
  File("a/README.TXT");
  EXPECT_EQ(Browse("Esc", 3, 1), "");
  EXPECT_EQ(Cells(kX - 1, kY, 14), "╭────────────╮");
  EXPECT_EQ(Slot(0, 0), "README  .TXT");
  EXPECT_TRUE(state_->Screen.CursorShown);
  EXPECT_EQ(state_->Keyboard.LastKey, 0x1B);
  EXPECT_EQ(Browse("Enter", 3, 1), "A:\\README.TXT");
  EXPECT_EQ(Cells(0, kY, 80), "");
  EXPECT_EQ(Cells(0, kY + 1, 80), "");
  EXPECT_FALSE(state_->Screen.CursorShown);
}

TEST_F(FileBrowserTest, AStartThatCannotBeSearchedDrawsNothing) {
  const std::string starts[] = {"A:\\MISSING\\", "C:\\", "B:\\"};  // B:\ is an empty root
  for (const std::string& start : starts) {
    SCOPED_TRACE(start);
    EXPECT_EQ(Browse("Enter", 10, 2, start), "");
    EXPECT_EQ(keys_->Source().KeysLeft(), 1u);
    EXPECT_EQ(Cells(0, kY, 80), "");
    EXPECT_FALSE(state_->Screen.CursorShown);
  }
}

TEST_F(FileBrowserTest, EntriesPastFourHundredCannotBeReached) {
  NumberedFiles("a", 405, 3);
  // 40 rows and 3 columns: the last page 3 holds slots 361-480, of which 361-400 are listed.
  EXPECT_EQ(Browse("RollUp RollUp RollUp RollUp Up Enter", 40, 3), "A:\\F400");
  EXPECT_EQ(Browse("RollUp RollUp RollUp RollUp Right Enter", 40, 3), "A:\\F361");
  EXPECT_EQ(Browse("RollUp RollUp RollUp Left Enter", 40, 3), "A:\\F361");
}

}  // namespace
}  // namespace kolu::console
