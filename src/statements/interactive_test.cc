#include <gtest/gtest.h>

#include <string>

#include "console/keyboard.h"
#include "console/text_screen.h"
#include "host/key_source.h"
#include "host/keys/key_script.h"
#include "run/program_end.h"
#include "run/run_state.h"
#include "statements/statements.h"
#include "test/test_support.h"

namespace kolu::statements {
namespace {

// A run with a key script and a function-key table that is not the start-up one, so that a
// restore to the wrong table shows.
struct QuestionRun {
  explicit QuestionRun(const std::string& script) : run(script), state(run.State()) {
    console::SetFunctionKey(state, host::kLeftArrow, CountedString("Q"));
    before = state.Keyboard.KeyTable;
  }
  bool Reverse(int x, int y) const { return (state.Screen.AttrAt(x, y) & console::kAttrReverse) != 0; }
  test::TestRun run;
  RunState& state;
  console::FunctionKeyTable before;
};

TEST(InputStatement, EditsWithTheEditKeysAndRestoresTheTable) {
  QuestionRun run("Left x Enter");
  // Left moves the cursor through its special code, not by the Q it sends outside the edit.
  EXPECT_EQ(InputStatement(run.state, CountedString("INPUT(10,5,20,'ab')")).Str(), "axb");
  EXPECT_EQ(run.state.Keyboard.KeyTable, run.before);
}

TEST(InputStatement, RestoresTheTableWhenTheRunEndsInsideTheEdit) {
  QuestionRun run("a");
  EXPECT_THROW(InputStatement(run.state, CountedString("INPUT(10,5,20,'')")), run::ProgramEnd);
  EXPECT_EQ(run.state.Keyboard.KeyTable, run.before);
}

TEST(SelectStatement, HighlightsTheItemsWidthAndRestoresTheTable) {
  QuestionRun run("Down");
  EXPECT_THROW(SelectStatement(run.state, CountedString("SELECT(10,5,'ABC','D')")), run::ProgramEnd);
  EXPECT_EQ(run.state.Keyboard.KeyTable, run.before);
  // The bar stood on the second item while the key was awaited: the three cells of the width.
  EXPECT_FALSE(run.Reverse(10, 7));
  EXPECT_TRUE(run.Reverse(11, 7));
  EXPECT_TRUE(run.Reverse(13, 7));
  EXPECT_FALSE(run.Reverse(14, 7));
  EXPECT_FALSE(run.Reverse(11, 6));
}

TEST(SelectStatement, LeavesTheChosenRowWithoutHighlight) {
  QuestionRun run("Down Up Up Enter");
  EXPECT_EQ(SelectStatement(run.state, CountedString("SELECT(10,5,'ABC','D')")).Str(), "ABC");
  EXPECT_EQ(run.state.Keyboard.KeyTable, run.before);
  for (int x = 10; x <= 14; ++x) EXPECT_FALSE(run.Reverse(x, 6)) << x;
  EXPECT_FALSE(run.state.Keyboard.KeyUp);
}

}  // namespace
}  // namespace kolu::statements
