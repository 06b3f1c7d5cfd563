#include "host/keys/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace kolu::host {
namespace {

std::string KeyName(uint8_t key) {
  static const char* const kEditKeys[] = {"RollUp", "RollDown", "Ins",  "Del",  "Up",       "Left",
                                          "Right",  "Down",     "Home", "Help", "ShiftHome"};
  if (key >= kF1 && key < kShiftF1) return "F" + std::to_string(key);
  if (key >= kShiftF1 && key < kRollUp) return "ShiftF" + std::to_string(key - 10);
  if (key == kDiskChooser) return "Chooser";
  return kEditKeys[key - kRollUp];
}

// Decodes all of `bytes` as the reader does and names what came out: keys by name, typed
// bytes in hex, "-" for dropped bytes, "more" when the rest waits for more bytes.
std::string Decode(std::string bytes, bool final) {
  std::string out;
  while (!bytes.empty()) {
    DecodedKey key = DecodeTerminalKey(bytes, final);
    if (!out.empty()) out += ' ';
    if (key.Status == DecodeStatus::kNeedMore) return out + "more";
    if (key.Status == DecodeStatus::kNothing) {
      out += '-';
    } else if (key.Press.Key != kNoKeyNumber) {
      out += KeyName(key.Press.Key);
    } else {
      for (unsigned char c : key.Press.Bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", c);
        out += hex;
      }
    }
    EXPECT_GT(key.Consumed, 0u);
    bytes.erase(0, key.Consumed);
  }
  return out;
}

TEST(DecodeTerminalKey, SequencesOfTheKeyMap) {
  const std::pair<std::string, std::string> rows[] = {
      {"\x1b[A", "Up"},           {"\x1b[B", "Down"},         {"\x1b[C", "Right"}, {"\x1b[D", "Left"},
      {"\x1bOA", "Up"},           {"\x1bOD", "Left"},         {"\x1b[1;5A", "Up"}, {"\x1b[6~", "RollUp"},
      {"\x1b[5~", "RollDown"},    {"\x1b[2~", "Ins"},         {"\x1b[3~", "Del"},  {"\x1b[H", "Home"},
      {"\x1bOH", "Home"},         {"\x1b[1~", "Home"},        {"\x1b[7~", "Home"}, {"\x1b[F", "Help"},
      {"\x1bOF", "Help"},         {"\x1b[4~", "Help"},        {"\x1b[8~", "Help"}, {"\x1b[1;2H", "ShiftHome"},
      {"\x1b[1;5H", "ShiftHome"}, {"\x1b[1;3H", "Home"},      {"\x1bOP", "F1"},    {"\x1bOS", "F4"},
      {"\x1b[15~", "F5"},         {"\x1b[17~", "F6"},         {"\x1b[21~", "F10"}, {"\x1b[11~", "F1"},
      {"\x1b[1;2P", "ShiftF1"},   {"\x1b[21;2~", "ShiftF10"}, {"\x1b[[A", "F1"},   {"\x1b[[E", "F5"},
      {"\x1b[24~", "Chooser"},  // F12, no PC-98 key: the chooser of disks
      {"\x1b[23~", "-"},        // F11: nothing
  };
  for (const auto& [bytes, want] : rows) {
    SCOPED_TRACE(bytes.substr(1));
    EXPECT_EQ(Decode(bytes, false), want);
  }
}

TEST(DecodeTerminalKey, OrdinaryBytesAndUnknownSequences) {
  const std::pair<std::string, std::string> rows[] = {
      {"a", "61"},
      {"\r", "0D"},
      {"\x7f", "08"},  // the terminal's Backspace is BS
      {"\x08", "08"},
      {std::string(1, '\0'), "-"},        // a zero byte is never a key
      {"\x1b[200~x\x1b[201~", "- 78 -"},  // bracketed paste: the text, not the markers
      {"\x1b[<0;3;4M", "-"},              // a mouse report
      {"\x1b[2$x", "-"},                  // an intermediate byte: no key of ours
      {"\x1b[1\x03", "- 03"},             // broken off by a control byte: the byte survives
      {"\x1bx", "1B 78"},                 // Alt+x: ESC, then x
      {"\x1b\x1b[A", "1B Up"},
      {"\x1bOM", "0D"},  // keypad Enter in application mode
      {"\x1bOp", "30"},
  };
  for (const auto& [bytes, want] : rows) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(Decode(bytes, false), want);
  }
}

TEST(DecodeTerminalKey, EscAloneNeedsTheTimeout) {
  const std::pair<std::string, std::pair<std::string, std::string>> rows[] = {
      {"\x1b", {"more", "1B"}},     {"\x1b[", {"more", "1B 5B"}},     {"\x1b[1;", {"more", "1B 5B 31 3B"}},
      {"\x1bO", {"more", "1B 4F"}}, {"\x1b[[", {"more", "1B 5B 5B"}}, {"a\x1b", {"61 more", "61 1B"}},
  };
  for (const auto& [bytes, want] : rows) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(Decode(bytes, false), want.first);
    EXPECT_EQ(Decode(bytes, true), want.second);
  }
}

TEST(DecodeTerminalKey, Utf8BecomesShiftJis) {
  const std::pair<std::string, std::string> rows[] = {
      {"あ", "82A0"},    {"漢字", "8ABF 8E9A"}, {"ｱ", "B1"},  // half-width katakana is one byte
      {"①", "8740"},                                          // an NEC special character
      {"😀", "-"},                                             // no Shift-JIS form: dropped whole
      {"é", "-"},        {"\xe3\x81", "more"},                // the rest of the character may still come
      {"\xe3(", "- 28"},  // broken UTF-8: the lead is dropped, the next byte survives
      {"\x80", "-"},     {"\xff", "-"},
  };
  for (const auto& [bytes, want] : rows) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(Decode(bytes, false), want);
  }
  EXPECT_EQ(Decode("\xe3\x81", true), "-");
}

// The reader relies on this: every call takes at least one byte, and once no more bytes can
// come nothing waits for more, so that no input stalls the keyboard.
TEST(DecodeTerminalKey, AlwaysMakesProgress) {
  uint32_t seed = 12345;
  static const char kBytes[] = "\x1b[O;0123~ABHPaz\x7f\x00\xe3\x81\x82\xff<M";
  const std::string alphabet(kBytes, sizeof kBytes - 1);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    int length = 1 + static_cast<int>(seed % 12);
    for (int i = 0; i < length; ++i) {
      seed = seed * 1103515245u + 12345u;
      bytes += alphabet[(seed >> 16) % alphabet.size()];
    }
    for (bool final : {false, true}) {
      DecodedKey key = DecodeTerminalKey(bytes, final);
      if (key.Status == DecodeStatus::kNeedMore) {
        ASSERT_FALSE(final) << round;
        continue;
      }
      ASSERT_GE(key.Consumed, 1u) << round;
      ASSERT_LE(key.Consumed, bytes.size()) << round;
    }
  }
}

}  // namespace
}  // namespace kolu::host
