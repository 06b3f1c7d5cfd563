#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "console/keyboard.h"
#include "host/key_script.h"
#include "host/disk/posix_disk.h"
#include "startup/program_end.h"
#include "statements/statements.h"

namespace kolu::statements {
namespace {

namespace fs = std::filesystem;

// Drive A holding README.TXT and SUB\X.TXT; STRING D = A:\SUB, P = A:\SUB\, WORD N = 4. The
// function-key table holds a text of the script's own on f.1 before the statement.
class FileSelectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kolu-fileselect-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ / "a" / "SUB");
    std::ofstream(root_ / "a" / "README.TXT") << "x";
    std::ofstream(root_ / "a" / "SUB" / "X.TXT") << "x";
    host::DriveFolders drives;
    drives[0] = (root_ / "a").string();
    disk_ = std::make_unique<host::PosixDisk>(drives);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Runs S = FILESELECT(arguments) over the keys; the result, or "[end]" when the program ended.
  std::string Run(const std::string& arguments, const std::string& keys) {
    keys_ = std::make_unique<host::ScriptedKeys>(keys);
    HostServices services;
    services.Disk = disk_.get();
    keys_->Attach(services);
    state_ = std::make_unique<RunState>(services);
    Declare("D", "A:\\SUB");
    Declare("P", "A:\\SUB\\");
    state_->WordVars.Names[0] = "N";
    state_->WordVars.Values[0] = 4;
    state_->WordVarCount = 1;
    console::SetFunctionKey(*state_, 1, CountedString("dir\r"));
    tableBefore_ = state_->Keyboard.KeyTable;
    try {
      return FileSelectStatement(*state_, CountedString("FILESELECT(" + arguments + ")")).Str();
    } catch (const startup::ProgramEnd&) {
      return "[end]";
    }
  }
  void Declare(std::string_view name, std::string_view value) {
    state_->StringVars.Names[state_->StringVarCount] = name;
    state_->StringVars.Values[state_->StringVarCount++] = value;
  }
  bool TableAsBefore() const { return state_->Keyboard.KeyTable == tableBefore_; }

  fs::path root_;
  std::unique_ptr<host::PosixDisk> disk_;
  std::unique_ptr<host::ScriptedKeys> keys_;
  std::unique_ptr<RunState> state_;
  console::FunctionKeyTable tableBefore_{};
};

TEST_F(FileSelectTest, PathFormsAndTheKeyBracket) {
  const struct {
    std::string arguments, keys, result;
  } rows[] = {
      {"5,3,10,4,'A:\\'", "Enter", "A:\\README.TXT"},
      {"5,3,10,4,D+'\\'", "Down Down Enter", "A:\\SUB\\X.TXT"},
      {"5,3,10,4,P", "Down Down Enter", "A:\\SUB\\X.TXT"},
      {"5,3,10,4,p", "Down Down Enter", "A:\\SUB\\X.TXT"},
      {"0,0,2,N,'A:\\'", "Down Enter Down Enter", "A:\\SUB\\X.TXT"},
      {"80,50,40,5,'A:\\'", "Enter", "A:\\README.TXT"},
      {"5,3,10,4,'A:\\'", "Esc", ""},
      {"5,3,10,4,'A:\\NONE\\'", "", ""},           // cannot be searched: no key is read
      {"5,3,10,4,'A:\\'", "Down Enter", "[end]"},  // the keys run out inside SUB
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.arguments + " / " + row.keys);
    EXPECT_EQ(Run(row.arguments, row.keys), row.result);
    EXPECT_TRUE(TableAsBefore());
    EXPECT_EQ(keys_->Source().KeysLeft(), 0u);
  }
}

TEST_F(FileSelectTest, FailedChecksReadNoKeyAndDrawNothing) {
  const std::string rows[] = {
      "5,3,10,4",        "5,3,10,4,'A:\\',1", "81,3,10,4,'A:\\'", "5,51,10,4,'A:\\'", "5,3,1,4,'A:\\'",
      "5,3,41,4,'A:\\'", "5,3,10,0,'A:\\'",   "5,3,10,6,'A:\\'",  "5,3,10,X,'A:\\'",
  };
  for (const std::string& arguments : rows) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(Run(arguments, "Enter"), "[end]");
    EXPECT_EQ(keys_->Source().KeysLeft(), 1u);
    EXPECT_TRUE(TableAsBefore());
    EXPECT_TRUE(state_->Screen.CursorShown);
  }
}

}  // namespace
}  // namespace kolu::statements
