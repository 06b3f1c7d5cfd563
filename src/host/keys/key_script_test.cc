#include "host/keys/key_script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace kolu::host {
namespace {

// The keys of a key script in one line: "wN" for a wait, key numbers as "kN", bytes in hex;
// or the error.
std::string Keys(const std::string& script) {
  KeyScript parsed = ParseKeyScript(script);
  if (!parsed.Error.empty()) return parsed.Error;
  std::string out;
  for (const ScriptedKey& key : parsed.Keys) {
    if (!out.empty()) out += ' ';
    if (key.WaitTicks != 0) out += "w" + std::to_string(key.WaitTicks) + ":";
    if (key.Press.Key != kNoKeyNumber) {
      out += "k" + std::to_string(key.Press.Key);
      continue;
    }
    for (unsigned char c : key.Press.Bytes) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", c);
      out += hex;
    }
  }
  return out;
}

TEST(ParseKeyScript, NamesInAnyCase) {
  const std::pair<std::string, std::string> rows[] = {
      {"Enter Esc Bs Tab Space", "0D 1B 08 09 20"},
      {"ENTER enter eNtEr", "0D 0D 0D"},
      {"Up Down Left Right", "k25 k28 k26 k27"},
      {"Ins Del Home ShiftHome Help", "k23 k24 k29 k31 k30"},
      {"RollUp rolldown", "k21 k22"},
      {"F1 f5 F10", "k1 k5 k10"},
      {"ShiftF1 shiftf10", "k11 k20"},
      {"", ""},
      {" \t\n ", ""},
  };
  for (const auto& [script, want] : rows) {
    SCOPED_TRACE(script);
    EXPECT_EQ(Keys(script), want);
  }
}

TEST(ParseKeyScript, TextsCharactersAndBytes) {
  const std::pair<std::string, std::string> rows[] = {
      {"\"ab c\"", "61 62 20 63"},  // a text keeps its blanks
      {"\"インストール\" Enter", "8343 8393 8358 8367 815B 838B 0D"},
      {"\"ｶﾅ\"", "B6 C5"},
      {"\"\"", ""},
      {"a Y 1 ' \\", "61 59 31 27 5C"},  // single characters stand for themselves
      {"は", "82CD"},
      {"0x41 0xfd 0X46 0x7", "41 FD 46 07"},
      {"0x00", "00"},
  };
  for (const auto& [script, want] : rows) {
    SCOPED_TRACE(script);
    EXPECT_EQ(Keys(script), want);
  }
}

TEST(ParseKeyScript, WaitsGoWithTheNextKey) {
  const std::pair<std::string, std::string> rows[] = {
      {"wait:50 Enter", "w50:0D"},   {"a WAIT:10 wait:5 b", "61 w15:62"},
      {"wait:3 \"xy\"", "w3:78 79"},                        // the wait comes before the first character only
      {"a wait:0 b", "61 62"},       {"a wait:100", "61"},  // no key follows the last wait
  };
  for (const auto& [script, want] : rows) {
    SCOPED_TRACE(script);
    EXPECT_EQ(Keys(script), want);
  }
}

TEST(ParseKeyScript, MistakesAreNamed) {
  const std::pair<std::string, std::string> rows[] = {
      {"Enter Foo", "KOLU_KEYS: unknown key \"Foo\""},
      {"F11", "KOLU_KEYS: unknown key \"F11\""},
      {"ShiftF11", "KOLU_KEYS: unknown key \"ShiftF11\""},
      {"0xZZ", "KOLU_KEYS: \"0xZZ\" is no byte (0x00 to 0xFF)"},
      {"0x123", "KOLU_KEYS: \"0x123\" is no byte (0x00 to 0xFF)"},
      {"0x", "KOLU_KEYS: \"0x\" is no byte (0x00 to 0xFF)"},
      {"wait:", "KOLU_KEYS: \"wait:\" is no wait (wait: and a number of ticks)"},
      {"wait:1s", "KOLU_KEYS: \"wait:1s\" is no wait (wait: and a number of ticks)"},
      {"\"abc", "KOLU_KEYS: the text \"abc has no closing quote"},
      {"\"ab\"c", "KOLU_KEYS: a blank must follow the text \"ab\""},
      {"\"a😀\"", "KOLU_KEYS: \"😀\" has no Shift-JIS form"},
      {"\xff", "KOLU_KEYS: unknown key \"\xff\""},
      {"disk:A", "KOLU_KEYS: \"disk:A\" is no disk change (disk:, a drive letter, = and a disk number)"},
      {"disk:A=0", "KOLU_KEYS: \"disk:A=0\" is no disk change (disk:, a drive letter, = and a disk number)"},
      {"disk:1=2", "KOLU_KEYS: \"disk:1=2\" is no disk change (disk:, a drive letter, = and a disk number)"},
      {"disk:A=100", "KOLU_KEYS: \"disk:A=100\" is no disk change (disk:, a drive letter, = and a disk number)"},
  };
  for (const auto& [script, want] : rows) {
    SCOPED_TRACE(script);
    EXPECT_EQ(Keys(script), want);
  }
}

// Keys written as a key script read back as the same keys, in the form a person would write.
TEST(KeyScriptText, ReadsBackAsTheSameKeys) {
  const std::pair<std::string, std::string> rows[] = {
      {"Space Down Enter", "Space Down Enter\n"},
      {"\"MYAPP\" Enter Space", "\"MYAPP\" Enter\nSpace\n"},
      {"\"a b\" Space x", "\"a b x\"\n"},  // typed in a row: one text, blanks and all
      {"Up Down Left Right Ins Del Home ShiftHome Help RollUp RollDown",
       "Up Down Left Right Ins Del Home ShiftHome Help RollUp RollDown\n"},
      {"F1 F10 ShiftF1 ShiftF10", "F1 F10 ShiftF1 ShiftF10\n"},
      {"Esc Bs Tab", "Esc Bs Tab\n"},
      {"0x22 \"a\" 0x22", "0x22 \"a\" 0x22\n"},  // the quote cannot stand in a text
      {"\"インストール\" \"ｶﾅ\\\"", "\"インストールｶﾅ\\\"\n"},
      {"0x00 0x7f 0x03 0xfd 0x46", "0x00 0x7F 0x03 0xFD \"F\"\n"},
      {"wait:52 \"ab\" wait:3 c Enter", "wait:52 \"ab\" wait:3 \"c\" Enter\n"},
      {"Space disk:b=2 wait:5 DISK:A=12 Enter", "Space disk:B=2\nwait:5 disk:A=12\nEnter\n"},
      {"", ""},
  };
  for (const auto& [script, want] : rows) {
    SCOPED_TRACE(script);
    KeyScript keys = ParseKeyScript(script);
    ASSERT_EQ(keys.Error, "");
    const std::string text = KeyScriptText(keys.Keys);
    EXPECT_EQ(text, want);
    EXPECT_EQ(ParseKeyScript(text).Keys, keys.Keys);
  }
}

TEST(KeyScriptText, BytesNoTextCanTypeAreBytes) {
  // A lone lead byte of a double-byte character, and a pair with no character behind it.
  const std::vector<ScriptedKey> keys = {{0, KeyPress::Text("\x82")}, {0, KeyPress::Text("\x85\x40")}};
  const std::string text = KeyScriptText(keys);
  EXPECT_EQ(text, "0x82 0x85 0x40\n");
  EXPECT_EQ(Keys(text), "82 85 40");
}

TEST(ScriptKeySource, KeysArriveOnTheVirtualClock) {
  ScriptedKeys keys("a wait:50 b");
  ScriptKeySource& source = keys.Source();
  VirtualClock& clock = keys.Clock();
  EXPECT_EQ(source.TakeKey(), KeyPress::Text("a"));
  EXPECT_EQ(source.TakeKey(), std::nullopt);  // b is 50 ticks away
  // A wait that ends before the key lets its time pass and no more.
  EXPECT_EQ(source.WaitForKey(200000), KeyWait::kDeadline);
  EXPECT_EQ(clock.NowMicros(), 200000u);
  EXPECT_EQ(source.WaitForKey(kNoDeadline), KeyWait::kKeyArrived);
  EXPECT_EQ(clock.NowMicros(), 500000u);
  EXPECT_EQ(source.TakeKey(), KeyPress::Text("b"));
  // None left: a timed wait still takes its time, an endless one ends at once.
  EXPECT_EQ(source.WaitForKey(900000), KeyWait::kDeadline);
  EXPECT_EQ(clock.NowMicros(), 900000u);
  EXPECT_EQ(source.WaitForKey(kNoDeadline), KeyWait::kNoMoreKeys);
  EXPECT_EQ(source.EndReason(), KeyEnd::kScriptRanOut);
}

TEST(ScriptKeySource, AWaitCountsFromThePressBeforeIt) {
  ScriptedKeys keys("wait:10 a wait:10 b");
  VirtualClock& clock = keys.Clock();
  clock.SleepUntil(300000);  // the program was busy waiting elsewhere for 30 ticks
  EXPECT_EQ(keys.Source().TakeKey(), KeyPress::Text("a"));
  EXPECT_EQ(keys.Source().TakeKey(), std::nullopt);
  EXPECT_EQ(keys.Source().WaitForKey(kNoDeadline), KeyWait::kKeyArrived);
  EXPECT_EQ(clock.NowMicros(), 400000u);
}

}  // namespace
}  // namespace kolu::host
