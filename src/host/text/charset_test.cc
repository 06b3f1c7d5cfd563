#include "host/text/charset.h"

#include <gtest/gtest.h>

namespace kolu::host {
namespace {

TEST(ShownText, ControlBytesAndBytesWithoutACharacterBecomeEscapes) {
  struct Case {
    std::string_view Sjis, Shown;
  } cases[] = {
      {"A:\\README.DOC", "A:\\README.DOC"},
      {"\x1B]0;T\x07\x1B[2J.TXT", "%1B]0;T%07%1B[2J.TXT"},
      {std::string_view("A\0B", 3), "A%00B"},
      {"\x8A\xBF\x8E\x9A.TXT", "漢字.TXT"},  // a double-byte character
      {"\xB1\xB2", "ｱｲ"},                    // half-width katakana
      {"\x80\xA0\xFD\x7F", "%80%A0%FD%7F"},  // no character of the PC-98
      {"\x81", "%81"},                       // a lead byte at the end
      {"\x81\x1B", "%81%1B"},                // a lead byte before a control byte
      {"100%.TXT", "100%.TXT"},
  };
  for (const Case& c : cases) EXPECT_EQ(SjisShown(c.Sjis), c.Shown) << c.Shown;
  EXPECT_EQ(SjisShown("a\tb\nc\r", true), "a\tb\nc%0D");
}

TEST(ShownText, Utf8KeepsItsCharactersAndEscapesTheRest) {
  EXPECT_EQ(Utf8Shown("漢字 é"), "漢字 é");
  EXPECT_EQ(Utf8Shown("a\x1B[2Jb\x7F"), "a%1B[2Jb%7F");
  EXPECT_EQ(Utf8Shown("\xC2\x9B"
                      "31m"),
            "%C2%9B31m");                                           // the one-byte CSI, U+009B
  EXPECT_EQ(Utf8Shown("\x8A\xBF\xFF"), "%8A%BF%FF");                // raw Shift-JIS is no UTF-8
  EXPECT_EQ(Utf8Shown("\xC0\xAF\xED\xA0\x80"), "%C0%AF%ED%A0%80");  // overlong, surrogate
  EXPECT_EQ(Utf8Shown("line\nnext\t", true), "line\nnext\t");
  EXPECT_EQ(Utf8Shown("line\nnext"), "line%0Anext");
}

// The disk tools' form: control bytes as \xNN, every other byte untouched.
TEST(ShownText, ControlsEscapedTouchesOnlyControlBytes) {
  EXPECT_EQ(ControlsEscaped("A\x1b]0;t\x07\x7f\x83\x5c.TXT"), "A\\x1B]0;t\\x07\\x7F\x83\x5c.TXT");
}

}  // namespace
}  // namespace kolu::host
