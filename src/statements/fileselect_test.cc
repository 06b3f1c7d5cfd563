#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/keyboard.h"
#include "host/disk/posix_disk.h"
#include "host/keys/key_script.h"
#include "run/program_end.h"
#include "statements/statements.h"
#include "test/test_support.h"

namespace kolu::statements {
namespace {

// Drive A holding README.TXT and SUB\X.TXT; STRING D = A:\SUB, P = A:\SUB\, WORD N = 4. The
// function-key table holds a text of the script's own on f.1 before the statement.
class FileSelectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.Write("a/README.TXT", "x");
    scratch_.Write("a/SUB/X.TXT", "x");
  }

  // Runs S = FILESELECT(arguments) over the keys; the result, or "[end]" when the program ended.
  std::string Run(const std::string& arguments, const std::string& keys) {
    HostServices services;
    services.Disk = &disk_;
    run_ = std::make_unique<test::TestRun>(keys, services);
    keys_ = &run_->Keys();
    state_ = &run_->State();
    run_->DeclareString("D", "A:\\SUB");
    run_->DeclareString("P", "A:\\SUB\\");
    run_->DeclareWord("N", 4);
    console::SetFunctionKey(*state_, 1, CountedString("dir\r"));
    tableBefore_ = state_->Keyboard.KeyTable;
    try {
      return FileSelectStatement(*state_, CountedString("FILESELECT(" + arguments + ")")).Str();
    } catch (const run::ProgramEnd&) {
      return "[end]";
    }
  }
  bool TableAsBefore() const { return state_->Keyboard.KeyTable == tableBefore_; }

  test::ScratchFolder scratch_{"kolu-fileselect"};
  host::PosixDisk disk_{test::ScratchDrives(scratch_, "A")};
  std::unique_ptr<test::TestRun> run_;
  host::ScriptedKeys* keys_ = nullptr;
  RunState* state_ = nullptr;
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
