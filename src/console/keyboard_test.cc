/*
 * Feeds scripts of key names and bytes to the keyboard functions and checks the bytes ReadKey
 * returns, the special-key flags left raised and the text each function key sends. A press stays
 * in the scripted source until ReadKey or KeyWaiting takes it, and only then does the key table
 * turn it into bytes, so a table change between two reads counts for the presses after it. Tests
 * that only touch the table use a bare RunState. Reading past the end of a script shows as a
 * thrown ProgramEnd.
 */
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/keys/key_script.h"
#include "run/program_end.h"
#include "run/run_state.h"
#include "test/test_support.h"

namespace kolu::console {
namespace {

// A run that reads the keys of a key script.
struct KeyRun {
  explicit KeyRun(const std::string& script) : run(script), keys(run.Keys()), state(run.State()) {}
  // Must stay the first member: members are initialised in the order they are declared, and the
  // two references below are taken from it.
  test::TestRun run;
  host::ScriptedKeys& keys;
  RunState& state;
};

// The names of the raised special-key flags.
std::string RaisedFlags(const Keyboard& k) {
  const std::pair<bool, const char*> flags[] = {
      {k.KeyRollUp, "RollUp"},
      {k.KeyRollDown, "RollDown"},
      {k.KeyIns, "Ins"},
      {k.KeyDel, "Del"},
      {k.KeyUp, "Up"},
      {k.KeyLeft, "Left"},
      {k.KeyRight, "Right"},
      {k.KeyDown, "Down"},
      {k.KeyHomeClr, "HomeClr"},
      {k.KeyHelp, "Help"},
      {k.KeyShiftHomeClr, "ShiftHomeClr"},
      {k.KeyCode1, "Code1"},
      {k.KeyCode2, "Code2"},
      {k.KeyCode3, "Code3"},
      {k.KeyCode4, "Code4"},
      {k.KeyCode5, "Code5"},
      {k.KeyCode6, "Code6"},
      {k.KeyCode7, "Code7"},
      {k.KeyCode8, "Code8"},
      {k.KeyCode9, "Code9"},
      {k.KeyCodeA, "CodeA"},
  };
  std::string out;
  for (const auto& [raised, name] : flags) {
    if (raised) out += (out.empty() ? "" : " ") + std::string(name);
  }
  return out;
}

// The bytes ReadKey returns until `count` keys are read.
std::vector<int> ReadKeys(RunState& state, int count) {
  std::vector<int> out;
  for (int i = 0; i < count; ++i) out.push_back(ReadKey(state));
  return out;
}

TEST(ReadKey, SpecialKeysRaiseTheirFlag) {
  const std::pair<std::string, std::string> rows[] = {
      {"0xFD 0x42", "RollUp"}, {"0xFD C", "RollDown"},     {"0xFD D", "Ins"},
      {"0xFD E", "Del"},       {"0xFD F", "Up"},           {"0xFD G", "Left"},
      {"0xFD H", "Right"},     {"0xFD I", "Down"},         {"0xFD J", "HomeClr"},
      {"0xFD K", "Help"},      {"0xFD L", "ShiftHomeClr"}, {"0xFD 1", "Code1"},
      {"0xFD 3", "Code3"},     {"0xFD 9", "Code9"},        {"0xFD A", "CodeA"},
      {"0xFD f", ""},  // lower case is not special
      {"0xFD M", ""},  // a letter outside the table raises nothing
  };
  for (const auto& [script, flag] : rows) {
    SCOPED_TRACE(script);
    KeyRun run(script);
    run.state.Keyboard.KeyDown = true;  // every flag is cleared first
    // FDh makes ReadKey take the second byte as a letter. The result is FFh even when that letter
    // has no flag, as for "f" and "M", so only the flags tell such rows apart.
    EXPECT_EQ(ReadKey(run.state), 0xFF);
    EXPECT_EQ(RaisedFlags(run.state.Keyboard), flag);
  }
}

TEST(ReadKey, OrdinaryKeysLeaveTheFlagsAlone) {
  KeyRun run("0xFD F A 0xFF 0x00 0x0D");
  // The first call uses up both FDh and "F", so the "A" after them is an ordinary byte. Flags are
  // reset only when a new special key is read, which is why Up outlasts it.
  EXPECT_EQ(ReadKeys(run.state, 2), (std::vector<int>{0xFF, 'A'}));
  EXPECT_EQ(RaisedFlags(run.state.Keyboard), "Up");
  // FFh without the prefix is returned as it is and raises nothing; a zero byte never arrives.
  EXPECT_EQ(ReadKeys(run.state, 2), (std::vector<int>{0xFF, 0x0D}));
  EXPECT_EQ(RaisedFlags(run.state.Keyboard), "Up");
  ResetKeyFlags(run.state);
  EXPECT_EQ(RaisedFlags(run.state.Keyboard), "");
}

TEST(KeyWaiting, ConsumesNothing) {
  KeyRun run("x y");
  EXPECT_TRUE(KeyWaiting(run.state));
  // The first call moved "x" from the source into the type-ahead buffer; this one finds the buffer
  // filled and takes nothing more, so "y" is still in the script.
  EXPECT_TRUE(KeyWaiting(run.state));
  EXPECT_EQ(ReadKeys(run.state, 2), (std::vector<int>{'x', 'y'}));
  EXPECT_FALSE(KeyWaiting(run.state));
}

TEST(ReadKey, TableKeysSendWhatTheirEntryHolds) {
  // The start-up table: the MS-DOS console's texts; ROLL UP, ROLL DOWN and HELP send nothing.
  KeyRun run("Up Left Right Down Ins Del Home ShiftHome F1 F10 RollUp RollDown Help z");
  // Ins, Del, F1 and F10 send two bytes each, Up, Left, Right, Down, Home, ShiftHome and "z" one
  // each: 8 + 7 = 15. The three silent keys add empty text, and ReadKey goes on to the next press.
  EXPECT_EQ(ReadKeys(run.state, 15),
            (std::vector<int>{0x0B, 0x08, 0x0C, 0x0A, 0x1B, 'P', 0x1B, 'D', 0x1A, 0x1E, 0x1B, 'S', 0x1B, 'Z', 'z'}));
}

TEST(ReadKey, KeysThatSendNothingAreNotWaiting) {
  KeyRun run("RollUp Help");
  // KeyWaiting keeps taking presses while the buffer is empty, so both silent keys are used up
  // before it answers false.
  EXPECT_FALSE(KeyWaiting(run.state));
  EXPECT_EQ(run.keys.Source().KeysLeft(), 0u);
}

TEST(FunctionKeys, EditKeysSendTheirCodesOnlyWhileInstalled) {
  KeyRun run("Up RollUp Up RollDown Down");
  RunState& state = run.state;
  SaveFunctionKeys(state);
  InstallEditKeys(state);
  EXPECT_EQ(ReadKey(state), 0xFF);
  EXPECT_EQ(RaisedFlags(state.Keyboard), "Up");
  EXPECT_EQ(ReadKey(state), 0xFF);
  EXPECT_EQ(RaisedFlags(state.Keyboard), "RollUp");
  // The last three presses are still in the source, so they are looked up in the restored table.
  // Had they been taken earlier, they would have kept their FDh codes.
  RestoreFunctionKeys(state);
  EXPECT_EQ(ReadKey(state), 0x0B);  // up sends its own text again; RollDown sends nothing
  EXPECT_EQ(ReadKey(state), 0x0A);
}

TEST(FunctionKeys, SaveInstallRestoreGivesBackEveryKey) {
  RunState state;
  SetFunctionKey(state, 3, CountedString("dir\r"));  // a user's own definitions
  SetFunctionKey(state, 29, CountedString("\x1bX"));
  std::vector<std::string> before;
  for (int n = 1; n <= 31; ++n) before.push_back(FunctionKeyText(state, n));
  SaveFunctionKeys(state);
  InstallEditKeys(state);
  for (int n = 1; n <= 31; ++n) {
    SCOPED_TRACE(n);
    // Only keys 21 to 31 are edit keys: 21 gives "B", 25 gives "F" and 31 gives "L". The lower
    // keys must keep their texts, the user's key 3 among them.
    std::string want = n <= 20 ? before[n - 1] : std::string{'\xfd', static_cast<char>('B' + n - 21)};
    EXPECT_EQ(FunctionKeyText(state, n), want);
  }
  RestoreFunctionKeys(state);
  for (int n = 1; n <= 31; ++n) EXPECT_EQ(FunctionKeyText(state, n), before[n - 1]) << n;
}

TEST(FunctionKeys, EditKeysInstalledRestoresOnEveryWayOut) {
  KeyRun run("Up");
  try {
    // Declared inside the try block, so that unwinding destroys it, and restores the table, before
    // the check after the handler runs.
    EditKeysInstalled installed(run.state);
    EXPECT_EQ(ReadKey(run.state), 0xFF);
    ReadKey(run.state);  // no key left: the program ends
    FAIL();
  } catch (const run::ProgramEnd&) {
  }
  EXPECT_EQ(FunctionKeyText(run.state, 25), "\x0b");
}

TEST(FunctionKeys, TextsKeepWhatFitsTheirField) {
  RunState state;
  SetFunctionKey(state, 1, CountedString("0123456789abcdefgh"));
  SetFunctionKey(state, 21, CountedString("ABCDEFGH"));
  SetFunctionKey(state, 0, CountedString("x"));  // no such key: nothing changes
  SetFunctionKey(state, 32, CountedString("x"));
  // 15 of the 18 bytes fit the field of key 1, and 5 of 8 fit that of key 21. Key 22 is checked
  // too, because a text written past its field would show up there.
  EXPECT_EQ(FunctionKeyText(state, 1), "0123456789abcde");
  EXPECT_EQ(FunctionKeyText(state, 21), "ABCDE");
  EXPECT_EQ(FunctionKeyText(state, 22), "");
}

TEST(FlushKeyboard, DropsTheRestOfAKeyButNoScriptedKey) {
  KeyRun run("F1 a");
  // Taking F1 puts its whole text, 1Bh "S", into the type-ahead buffer, and ReadKey removes only
  // the first byte.
  EXPECT_EQ(ReadKey(run.state), 0x1B);
  FlushKeyboard(run.state);  // the "S" of f.1 was typed ahead
  EXPECT_EQ(ReadKey(run.state), 'a');
}

TEST(ReadKey, EndsTheProgramWhenTheKeysRunOut) {
  KeyRun run("a");
  run.state.LineNumber = 12;
  // A host name, shown whole and as the host spells it.
  const std::string name = "インストール/" + std::string(130, 's') + ".scr";
  run.state.ScriptPath = host::DiskPath::Host(name);
  EXPECT_EQ(ReadKey(run.state), 'a');
  // Caught by hand rather than with EXPECT_THROW, because the exit code and the report are checked
  // as well.
  try {
    ReadKey(run.state);
    FAIL() << "ReadKey returned";
  } catch (const run::ProgramEnd& end) {
    EXPECT_EQ(end.ExitCode, run::Code(run::ExitCode::kKeysRanOut));
    EXPECT_EQ(end.Report, "kolu: KOLU_KEYS has no key left for the key wait at line 12 of " + name);
  }
}

TEST(ReadKey, ARunWithoutKeysEndsInsteadOfWaiting) {
  RunState state;
  // KeyWaiting never blocks: with no press to take it answers false, while ReadKey has to wait and
  // so ends the program.
  EXPECT_FALSE(KeyWaiting(state));
  EXPECT_THROW(ReadKey(state), run::ProgramEnd);
}

}  // namespace
}  // namespace kolu::console
