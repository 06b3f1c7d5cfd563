#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "host/disk/posix_disk.h"
#include "host/keys/key_script.h"
#include "host/renderer.h"
#include "run/program_end.h"
#include "run/run_state.h"
#include "statements/dir_tree.h"
#include "statements/statements.h"
#include "test/test_support.h"

namespace kolu::statements {
namespace {

namespace fs = std::filesystem;

// A row of the screen as text: the line codes of the tree and the frame as box drawing, blanks
// and zero cells as spaces, trailing blanks dropped. A reversed cell is marked by nothing: the
// highlight is checked apart.
std::string RowText(const console::TextScreen& screen, int y) {
  std::string out;
  for (int x = 0; x < console::kScreenColumns; ++x) {
    const uint16_t c = screen.CharAt(x, y);
    switch (c) {
      case 0x93: out += "├"; break;
      case 0x95: out += "─"; break;
      case 0x96: out += "│"; break;
      case 0x9A: out += "└"; break;
      case 0x9C: out += "╭"; break;
      case 0x9D: out += "╮"; break;
      case 0x9E: out += "╰"; break;
      case 0x9F: out += "╯"; break;
      case 0x00: out += ' '; break;
      default: out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
  }
  return out.erase(out.find_last_not_of(' ') + 1);
}

// Shows the count on the frame's top edge (columns 30-35) at every showing.
class CountRecorder : public host::Renderer {
 public:
  explicit CountRecorder(int y) : y_(y) {}
  void Present(const console::TextScreen& screen) override {
    std::string count;
    for (int x = 30; x < 36 && screen.CharAt(x, y_) >= '0' && screen.CharAt(x, y_) <= '9'; ++x)
      count += static_cast<char>(screen.CharAt(x, y_));
    Counts.push_back(count);
  }
  std::vector<std::string> Counts;

 private:
  int y_;
};

// A clock that moves 10 ms every time it is read.
class SteppingClock : public host::ClockSource {
 public:
  uint64_t NowMicros() override { return now_ += 10000; }
  void SleepUntil(uint64_t micros) override { now_ = std::max(now_, micros); }

 private:
  uint64_t now_ = 0;
};

class DirSelectTest : public ::testing::Test {
 protected:
  void MakeDirs(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) fs::create_directories(root_ / path);
  }
  void MakeFile(const std::string& path) { std::ofstream(root_ / path) << "x"; }

  // Runs DIRSELECT(args) on drive A with the key script; the value, or "(ended)" when the key
  // script ran out at a key wait.
  std::string Run(const std::string& args, const std::string& script) {
    host::DriveFolders drives;
    drives[0] = root_.string();
    disk_ = std::make_unique<host::PosixDisk>(drives);
    HostServices services;
    services.Disk = disk_.get();
    services.Renderer = renderer_.get();
    services.Clock = clock_.get();
    run_ = std::make_unique<test::TestRun>(script, services);
    state_ = &run_->State();
    try {
      return DirSelectStatement(*state_, CountedString("DIRSELECT(" + args + ")")).Str();
    } catch (const run::ProgramEnd&) {
      return "(ended)";
    }
  }
  std::string Row(int y) const { return RowText(state_->Screen, y); }
  // The rows of the list, y + 1 .. y + rows.
  std::vector<std::string> ListRows(int y, int rows) const {
    std::vector<std::string> out;
    for (int r = 1; r <= rows; ++r) out.push_back(Row(y + r));
    return out;
  }
  bool Reversed(int x, int y) const { return (state_->Screen.AttrAt(x, y) & console::kAttrReverse) != 0; }

  test::ScratchFolder scratch_{"kolu-dirselect"};
  const fs::path root_ = scratch_.Root();
  std::unique_ptr<host::PosixDisk> disk_;
  std::unique_ptr<host::Renderer> renderer_;
  std::unique_ptr<host::ClockSource> clock_;
  std::unique_ptr<test::TestRun> run_;
  RunState* state_ = nullptr;
};

// Cells 2-77 of a list row, with the frame's sides in columns 1 and 78; `inner` starts at
// column 2 and is counted in characters.
std::string Framed(const std::string& inner) {
  size_t cells = 0;
  for (unsigned char c : inner) cells += (c & 0xC0) != 0x80;
  return " │" + inner + std::string(76 - cells, ' ') + "│";
}

std::string Repeat(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

// The first bytes of `row`, as many as `prefix` has.
std::string Prefix(const std::string& row, const std::string& prefix) { return row.substr(0, prefix.size()); }

const std::string kBlankRow = Framed("");

TEST_F(DirSelectTest, RowsShowTheTreeWithLineGraphics) {
  struct Tree {
    std::vector<std::string> dirs;
    std::vector<std::string> rows;
  };
  const Tree trees[] = {
      // The last directory of A:\ has no line below it: DATA gets four blanks in columns 4-7.
      {{"BIN", "DOS/DATA"}, {Framed("  ├───BIN"), Framed("  └───DOS"), Framed("      └───DATA"), kBlankRow}},
      // APP has a later sibling: the line continues in column 4 of DATA's row.
      {{"APP/DATA", "ZZZ"}, {Framed("  ├───APP"), Framed("  │   └───DATA"), Framed("  └───ZZZ"), kBlankRow}},
      {{"A/B/C", "A/D", "E"},
       {Framed("  ├───A"), Framed("  │   ├───B"), Framed("  │   │   └───C"), Framed("  │   └───D"), Framed("  └───E")}},
  };
  for (const Tree& tree : trees) {
    SCOPED_TRACE(tree.dirs[0]);
    fs::remove_all(root_);
    fs::create_directory(root_);
    MakeDirs(tree.dirs);
    EXPECT_EQ(Run("'A:\\',3,15", ""), "(ended)");
    EXPECT_EQ(ListRows(3, static_cast<int>(tree.rows.size())), tree.rows);
    // The count of entries on the top edge, from column 30.
    const size_t entries = tree.rows.size() - (tree.rows.back() == kBlankRow ? 1 : 0);
    const std::string top = " ╭Now Reading Directorys──────" + std::to_string(entries) + "─";
    EXPECT_EQ(Prefix(Row(3), top), top);
  }
}

TEST_F(DirSelectTest, HiddenDirectoriesAndFilesAreNotListed) {
  MakeDirs({"APP", ".config", "APP/.cache"});
  MakeFile("README.TXT");
  MakeFile("APP/SETUP.EXE");
  EXPECT_EQ(Run("'A:\\',3,15", ""), "(ended)");
  EXPECT_EQ(ListRows(3, 2), (std::vector<std::string>{Framed("  └───APP"), kBlankRow}));
  const std::string top = " ╭Now Reading Directorys──────1─";
  EXPECT_EQ(Prefix(Row(3), top), top);
}

TEST_F(DirSelectTest, TheHighlightCoversColumns2To77OfTheSelectedRow) {
  MakeDirs({"A", "B"});
  EXPECT_EQ(Run("'A:\\',3,15", "Down"), "(ended)");
  EXPECT_FALSE(Reversed(2, 4));
  EXPECT_FALSE(Reversed(1, 5));
  EXPECT_TRUE(Reversed(2, 5));
  EXPECT_TRUE(Reversed(77, 5));
  EXPECT_FALSE(Reversed(78, 5));
}

TEST_F(DirSelectTest, ReturnGivesTheChosenPath) {
  MakeDirs({"APP/DATA", "APP/LIB/X", "DOS"});
  const std::pair<std::string, std::string> rows[] = {
      {"Enter", "A:\\APP\\"},
      {"Down Enter", "A:\\APP\\DATA\\"},
      {"Down Down Down Enter", "A:\\APP\\LIB\\X\\"},
      {"Down Down Down Down Down Enter", "A:\\DOS\\"},            // down stops at the last entry
      {"Esc Space x Help RollUp Down Enter", "A:\\APP\\DATA\\"},  // other keys do nothing
  };
  for (const auto& [keys, path] : rows) {
    SCOPED_TRACE(keys);
    EXPECT_EQ(Run("'A:\\',3,15", keys), path);
  }
  // The start path as written, with the backslash added where it is missing.
  EXPECT_EQ(Run("'A:',3,15", "Down Enter"), "A:\\APP\\DATA\\");
  EXPECT_EQ(Run("'a:\\app',3,15", "Down Enter"), "a:\\app\\LIB\\");
  EXPECT_EQ(Run("'A:\\'+'APP\\',3,15", "Enter"), "A:\\APP\\DATA\\");
}

TEST_F(DirSelectTest, AStringVariableGivesTheStartPath) {
  MakeDirs({"APP/DATA"});
  host::DriveFolders drives;
  drives[0] = root_.string();
  host::PosixDisk disk(drives);
  HostServices services;
  services.Disk = &disk;
  test::TestRun run("Enter", services);
  run.DeclareString("P", "A:\\APP");
  EXPECT_EQ(DirSelectStatement(run.State(), CountedString("DIRSELECT(p,3,15)")).Str(), "A:\\APP\\DATA\\");
}

TEST_F(DirSelectTest, ScrollingAndPaging) {
  std::vector<std::string> dirs;
  for (int i = 1; i <= 20; ++i) dirs.push_back("D" + std::to_string(100 + i));
  MakeDirs(dirs);
  auto downs = [](int n) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += "Down ";
    return keys;
  };
  const std::pair<std::string, std::string> rows[] = {
      {downs(14) + "Enter", "A:\\D115\\"},
      {downs(15) + "Enter", "A:\\D116\\"},  // the list scrolls by one
      {downs(30) + "Enter", "A:\\D120\\"},
      {"Right Enter", "A:\\D106\\"},  // only 20 - 15 entries down
      {"Right Right Enter", "A:\\D106\\"},
      {"Down Down Right Enter", "A:\\D108\\"},  // the cursor keeps its row
      {"Right Left Enter", "A:\\D101\\"},
      {downs(15) + "Left Enter", "A:\\D115\\"},  // the window was 1 down: back to the top
      {"Up Enter", "A:\\D101\\"},
      {downs(15) + downs(14) + "Up Enter", "A:\\D119\\"},
      {"Right Up Up Enter", "A:\\D104\\"},  // up at the first row scrolls
  };
  for (const auto& [keys, path] : rows) {
    SCOPED_TRACE(keys);
    EXPECT_EQ(Run("'A:\\',3,15", keys), path);
  }
  EXPECT_EQ(Run("'A:\\',3,15", "Right"), "(ended)");
  EXPECT_EQ(Row(4), Framed("  ├───D106"));
  EXPECT_EQ(Row(18), Framed("  └───D120"));
}

TEST_F(DirSelectTest, AShortListDoesNotPage) {
  MakeDirs({"A", "B", "C"});
  EXPECT_EQ(Run("'A:\\',3,15", "Right Enter"), "A:\\A\\");
  EXPECT_EQ(Run("'A:\\',3,15", "Down Down Down Down Right Left Enter"), "A:\\C\\");
}

TEST_F(DirSelectTest, NoListRowsGiveTheStartPath) {
  // No directory below the start, a start that is missing or on no drive, and a height of 0.
  MakeFile("ONLY.TXT");
  EXPECT_EQ(Run("'A:\\',3,15", "Down Right Enter"), "A:\\");
  EXPECT_EQ(Run("'A:\\NOWHERE',3,15", "Down Enter"), "A:\\NOWHERE\\");
  EXPECT_EQ(Run("'Q:\\',3,15", "Enter"), "Q:\\");
  MakeDirs({"APP"});
  EXPECT_EQ(Run("'A:\\',3,0", "Down Up Right Left Enter"), "A:\\");
  // The frame stands with no row and no highlight while the key is awaited.
  fs::remove_all(root_ / "APP");
  EXPECT_EQ(Run("'A:\\',3,2", ""), "(ended)");
  EXPECT_EQ(ListRows(3, 3), (std::vector<std::string>{kBlankRow, kBlankRow, " ╰" + Repeat("─", 76) + "╯"}));
  EXPECT_FALSE(Reversed(2, 4));
}

TEST_F(DirSelectTest, ReturnErasesTheFrameAndRestoresTheKeys) {
  MakeDirs({"APP"});
  for (const std::string script : {"Enter", ""}) {
    SCOPED_TRACE(script);
    EXPECT_EQ(Run("'A:\\',3,2", script), script[0] ? "A:\\APP\\" : "(ended)");
    EXPECT_EQ(state_->Keyboard.KeyTable, console::DefaultFunctionKeyTable());
  }
  EXPECT_EQ(Run("'A:\\',3,2", "Enter"), "A:\\APP\\");
  for (int y = 3; y <= 6; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(Row(y), "");
    for (int x = 0; x <= 78; ++x) EXPECT_FALSE(Reversed(x, y));
  }
}

TEST_F(DirSelectTest, DeepRowsAreCutAtTheFrame) {
  std::string chain;
  for (int depth = 1; depth <= 21; ++depth) chain += (depth > 1 ? "/N" : "N") + std::to_string(100 + depth);
  MakeDirs({chain});
  EXPECT_EQ(Run("'A:\\',0,22", ""), "(ended)");
  // Depth 18: the name from column 76 keeps two letters; 19: only the branch, cut after
  // column 77; 20 and 21: blanks. The frame's right side stays in column 78.
  EXPECT_EQ(Row(18), " │" + std::string(70, ' ') + "└───N1│");
  EXPECT_EQ(Row(19), " │" + std::string(74, ' ') + "└─│");
  EXPECT_EQ(Row(20), kBlankRow);
  EXPECT_EQ(Row(21), kBlankRow);
  std::string deepest = "A:\\";
  for (int depth = 1; depth <= 21; ++depth) deepest += "N" + std::to_string(100 + depth) + "\\";
  std::string keys;
  for (int i = 0; i < 20; ++i) keys += "Down ";
  EXPECT_EQ(Run("'A:\\',0,22", keys + "Enter"), deepest);
}

TEST_F(DirSelectTest, HostNamesThatAreNoDosNamesResolveBack) {
  MakeDirs({"Program Files/sub", "tools"});
  const std::string path = Run("'A:\\',3,15", "Down Enter");
  EXPECT_EQ(path, "A:\\PROGRA~1\\SUB\\");
  EXPECT_EQ(disk_->Resolve(host::DiskPath(path)), (root_ / "Program Files" / "sub").string());
  EXPECT_EQ(Run("'A:\\',3,15", "Down Down Enter"), "A:\\TOOLS\\");
}

TEST_F(DirSelectTest, ALinkToAnAncestorIsNotReadAgain) {
  MakeDirs({"APP/DATA"});
  fs::create_directory_symlink("..", root_ / "APP" / "UP");
  fs::create_directory_symlink(".", root_ / "APP" / "DATA" / "HERE");
  EXPECT_EQ(Run("'A:\\',3,15", ""), "(ended)");
  // APP, DATA, HERE (not read: it is DATA), UP, UP\APP (not read: it is APP).
  EXPECT_EQ(ListRows(3, 6),
            (std::vector<std::string>{Framed("  └───APP"), Framed("      ├───DATA"), Framed("      │   └───HERE"),
                                      Framed("      └───UP"), Framed("          └───APP"), kBlankRow}));
  EXPECT_EQ(Run("'A:\\',3,15", "Down Down Enter"), "A:\\APP\\DATA\\HERE\\");
}

TEST_F(DirSelectTest, AFolderReachedByManyLinksIsReadOnce) {
  // Without this, folders linked from many places are read again for every way to them, which
  // grows without bound on a host tree full of links.
  MakeDirs({"A", "B", "SHARED/DEEP"});
  fs::create_directory_symlink("../SHARED", root_ / "A" / "L");
  fs::create_directory_symlink("../SHARED", root_ / "B" / "L");
  EXPECT_EQ(Run("'A:\\',3,15", ""), "(ended)");
  EXPECT_EQ(ListRows(3, 7),
            (std::vector<std::string>{Framed("  ├───A"), Framed("  │   └───L"), Framed("  │       └───DEEP"),
                                      Framed("  ├───B"), Framed("  │   └───L"), Framed("  └───SHARED"), kBlankRow}));
}

// The tree stays inside the drive: a link that leads out of its folder is missing.
TEST_F(DirSelectTest, ALinkOutOfTheDriveIsNotListed) {
  const fs::path outside = root_.string() + "-outside";
  fs::create_directories(outside / "SECRET");
  MakeDirs({"APP"});
  fs::create_directory_symlink(outside, root_ / "APP" / "OUT");
  fs::create_directory_symlink("/", root_ / "SLASH");
  EXPECT_EQ(Run("'A:\\',3,15", ""), "(ended)");
  EXPECT_EQ(ListRows(3, 2), (std::vector<std::string>{Framed("  └───APP"), kBlankRow}));
  EXPECT_EQ(Run("'A:\\APP\\OUT',3,15", ""), "(ended)");  // nor can the tree start there
  EXPECT_EQ(ListRows(3, 1), (std::vector<std::string>{kBlankRow}));
  fs::remove_all(outside);
}

TEST_F(DirSelectTest, TheRunningCountReachesTheTerminalAtMostEvery50ms) {
  std::vector<std::string> dirs;
  for (int i = 1; i <= 12; ++i) dirs.push_back("D" + std::to_string(100 + i));
  MakeDirs(dirs);
  renderer_ = std::make_unique<CountRecorder>(3);
  clock_ = std::make_unique<SteppingClock>();
  EXPECT_EQ(Run("'A:\\',3,15", "Enter"), "A:\\D101\\");
  // The clock moves 10 ms per reading: the frame at the start, then every fifth entry.
  EXPECT_EQ(static_cast<CountRecorder&>(*renderer_).Counts, (std::vector<std::string>{"", "5", "10"}));
}

}  // namespace
}  // namespace kolu::statements
