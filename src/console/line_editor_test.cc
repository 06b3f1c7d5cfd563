/*
 * Runs whole edits from key scripts and checks the text EditLine returns, where the cursor stood,
 * what the screen shows and how the keyboard is left. EditRun installs the edit keys, then Edit
 * plays the script through EditLine at a fixed place on the screen. EditLine draws the field and
 * sets the cursor before each key it reads, so the screen checks see the state before the key that
 * ended the edit. Each script needs a key that ends the edit, or ProgramEnd is thrown.
 */
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "console/keyboard.h"
#include "console/text_screen.h"
#include "host/keys/key_script.h"
#include "run/program_end.h"
#include "run/run_state.h"
#include "test/test_support.h"

namespace kolu::console {
namespace {

constexpr uint16_t kX = 10;
constexpr uint16_t kY = 5;

// "あ", "い", "う" in Shift-JIS.
const std::string kA = "\x82\xa0";
const std::string kI = "\x82\xa2";
const std::string kU = "\x82\xa4";

// One edit with the edit keys installed, as INPUT runs it.
struct EditRun {
  explicit EditRun(const std::string& script) : run(script), keys(run.Keys()), state(run.State()) {
    // Without this the cursor keys would send their start-up texts: Left sends 08h, which the
    // editor takes for BS, and Ins begins with 1Bh, which it takes for ESC.
    InstallEditKeys(state);
  }
  std::string Edit(const std::string& initial, uint16_t maxlen) {
    return EditLine(state, kX, kY, maxlen, CountedString(initial)).Str();
  }
  // The cursor's byte position when the last key was read.
  int Cursor() const { return state.Screen.CursorOffset / 2 - (kY * kScreenColumns + kX) + 1; }
  // Declared before the two references, which are initialised from it.
  test::TestRun run;
  host::ScriptedKeys& keys;
  RunState& state;
};

struct EditCase {
  const char* what;
  std::string initial;
  uint16_t maxlen;
  std::string keys;
  std::string result;
  int cursor;  // before the last key
};

TEST(EditLine, KeySequences) {
  // In the second row "ABCDE" fills the field and the cursor stays at 5; "F" goes in before "E",
  // and the cut back to 5 bytes drops "E". Where う overwrites あ, its lead byte replaces both bytes
  // of あ and its trail byte is inserted after it, so い stays whole and the cursor ends at 3. Over
  // "ABCD" the lead byte replaces "A" and the trail byte "B". The quoted kana are UTF-8 in the
  // script and reach the editor as Shift-JIS bytes.
  const EditCase rows[] = {
      {"typing into an empty field", "", 10, "\"ab\" Enter", "ab", 3},
      {"a full field drops its last byte on each insertion", "", 5, "\"ABCDEF\" Enter", "ABCDF", 5},
      {"RETURN at once", "ABC", 10, "Enter", "ABC", 4},
      {"ESC gives the initial text after editing", "ABC", 10, "\"xy\" Bs Left Del Esc", "ABC", 4},
      {"a text that fills the field starts on its last byte", "ABCDE", 5, "Enter", "ABCDE", 5},
      {"typing at the last cell replaces the last byte", "ABCDE", 5, "x y Enter", "ABCDy", 5},
      {"insert in the middle", "ABC", 10, "Left Left x Enter", "AxBC", 3},
      {"BS deletes the byte before the cursor", "ABC", 10, "Left Left Bs Enter", "BC", 1},
      {"BS on the first cell clears the text", "ABC", 10, "Left Left Left Bs Enter", "", 1},
      {"DEL at the cursor, the cursor stays", "ABC", 10, "Left Left Del Enter", "AC", 2},
      {"DEL past the text does nothing", "AB", 10, "Del Enter", "AB", 3},
      {"right stops one past the text", "AB", 10, "Left Left Right Right Right Right Enter", "AB", 3},
      {"left stops at the first cell", "AB", 10, "Left Left Left x Enter", "xAB", 2},
      {"HOME/CLR clears and turns insert back on", "ABC", 10, "Ins Home \"xy\" Left z Enter", "xzy", 3},
      {"INS toggles overwrite", "ABC", 10, "Left Left Ins x Ins y Enter", "AxyC", 4},
      {"overwrite at the end appends", "AB", 5, "Ins \"cd\" Enter", "ABcd", 5},
      {"overwrite at the end of a full field loses the byte", "AB", 3, "Ins c Right d Enter", "ABc", 4},
      {"a control byte changes nothing", "ABC", 10, "Tab 0x01 Enter", "ABC", 4},
      {"left over a double-byte character", kA + kI, 10, "Left Enter", kA + kI, 3},
      {"DEL removes a double-byte character", kA + kI, 10, "Left Left Del Enter", kI, 1},
      {"right over a double-byte character", kA + "b", 10, "Left Left Right x Enter", kA + "xb", 4},
      {"BS removes a double-byte character", "a" + kA, 10, "Bs Enter", "a", 2},
      {"typing a double-byte character", "ab", 10, "Left \"\xe3\x81\x82\" Enter", "a" + kA + "b", 4},
      {"overwrite over a double-byte character", "x" + kA + "y", 10, "Left Left Ins z Enter", "xzy", 3},
      {"a double-byte character overwrites a double-byte one", kA + kI, 10, "Left Left Ins \"\xe3\x81\x86\" Enter",
       kU + kI, 3},
      {"a double-byte character overwrites two single-byte ones", "ABCD", 4,
       "Left Left Left Ins \"\xe3\x81\x82\" Enter", kA + "CD", 3},
      // In a full field the cursor stays: each byte replaces the same cell.
      {"overwrite in a full field", "ABC", 3, "Left Ins x Enter", "AxC", 2},
      {"overwrite in a full field twice", "ABC", 3, "Left Ins x y Enter", "AyC", 2},
      // A lone lead byte at the end is one byte: DEL takes it alone, right stops past it.
      {"DEL on a lone lead byte at the end", "XY\x81", 10, "Left Del Enter", "XY", 3},
      {"right over a lone lead byte at the end", "XY\x81", 10, "Left Right z Enter", "XY\x81z", 5},
  };
  for (const EditCase& row : rows) {
    SCOPED_TRACE(row.what);
    EditRun run(row.keys);
    EXPECT_EQ(run.Edit(row.initial, row.maxlen), row.result);
    // A byte position p is drawn at column kX + p - 1, and two units of CursorOffset make one
    // cell, so position 3 is column 12 of row kY.
    EXPECT_EQ(run.Cursor(), row.cursor);
  }
}

TEST(EditLine, LongInitialTextIsCutInTheBufferButNotForEsc) {
  const std::string initial(100, 'q');
  EditRun enter("Enter");
  // The buffer's 90 bytes limit the starting text, not the field's 20 cells: RETURN gives back 90
  // of the 100 bytes.
  EXPECT_EQ(enter.Edit(initial, 20), std::string(kEditBufferCapacity, 'q'));
  EditRun esc("Bs Esc");
  // ESC returns the copy made before the cut, so all 100 bytes come back even after BS.
  EXPECT_EQ(esc.Edit(initial, 20), initial);
}

TEST(EditLine, ShowsThePaddedFieldAndLeavesItAfterEsc) {
  EditRun run("x Esc");
  RunState& state = run.state;
  // Stands in the first cell after the four-cell field, to show that the padding stops at the
  // field's end.
  state.Screen.PutText(kX + 4, kY, CountedString("#"), 7);
  EXPECT_EQ(run.Edit("AB", 4), "AB");
  // The field is not redrawn after the last key: it shows the text before ESC.
  const std::string expected = "ABx #";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(state.Screen.CharAt(kX + i, kY), static_cast<uint8_t>(expected[i])) << i;
  EXPECT_EQ(state.Screen.AttrAt(kX, kY), 0xE1);
  // After "ABx" the cursor is at byte position 4, which is column kX + 3.
  EXPECT_EQ(state.Screen.DosColumn, kX + 3);
  EXPECT_EQ(state.Screen.DosRow, kY);
}

TEST(EditLine, LeavesTheKeyboardQuietAndTheCursorHidden) {
  for (const char* keys : {"a Enter", "a Esc", "Left Enter"}) {
    SCOPED_TRACE(keys);
    EditRun run(keys);
    // A flag left over from before the edit; it must be cleared as well as the one the "Left"
    // script raises.
    run.state.Keyboard.KeyDown = true;
    run.Edit("", 10);
    EXPECT_EQ(run.state.Keyboard.LastKey, 0);
    EXPECT_FALSE(run.state.Screen.CursorShown);
    EXPECT_FALSE(run.state.Keyboard.KeyLeft);
    EXPECT_FALSE(run.state.Keyboard.KeyDown);
    EXPECT_FALSE(run.state.Keyboard.KeyCode3);
  }
}

TEST(EditLine, KeyCodeThreeEndsWithTheEditedTextAndStaysRaised) {
  EditRun run("\"ab\" 0xFD 3 c");
  // The flag ends the edit as RETURN does, with the edited text, since only ESC brings back the
  // starting one. It stays raised so that the caller can tell the two endings apart.
  EXPECT_EQ(run.Edit("x", 10), "xab");
  EXPECT_TRUE(run.state.Keyboard.KeyCode3);
  EXPECT_EQ(run.state.Keyboard.LastKey, 0);
  // The "c" was never taken from the script, and the flush at the end of the edit drops only what
  // is typed ahead.
  EXPECT_EQ(run.keys.Source().KeysLeft(), 1u);
}

TEST(EditLine, AnEndInsideTheEditIsThrown) {
  EditRun run("a");
  // "a" does not end the edit, so the next read finds the script empty; the exception passes
  // through EditLine and no half-typed text is returned.
  EXPECT_THROW(run.Edit("", 10), run::ProgramEnd);
}

}  // namespace
}  // namespace kolu::console
