/*
 * Checks the scanners and the small text helpers against rows of input and expected result. The
 * splitter tables use a new RunState for each row, while the empty-text test reuses one, because
 * what the earlier split left is the thing it compares. The expected values pin the exact byte
 * handling, doubled and unclosed quotes included, so a change to the order of steps in a scan loop
 * is likely to show here.
 */
#include "language/scanners.h"

#include <gtest/gtest.h>

#include <string>

#include "language/evaluators.h"
#include "language/text_helpers.h"

namespace kolu::language {
namespace {

// Pieces of the last split joined by " / ", so that each row is one comparison.
std::string Pieces(RunState& state, int count) {
  // Reads slots 1 to count, so count must not exceed the number of slots.
  std::string out = std::to_string(count) + ":";
  for (int n = 1; n <= count; ++n) out += (n == 1 ? " " : " / ") + state.ArgSlots[n].Str();
  return out;
}

// In 'a''b',X the second quote closes and the third is copied as a plain byte. The quote after b
// therefore opens again and hides the comma, which leaves one piece.
TEST(SplitArgs, ExampleTable) {
  const std::pair<std::string, std::string> rows[] = {
      {"1,2,7,'A'", "4: 1 / 2 / 7 / 'A'"}, {"A, B", "2: A /  B"},
      {"'x,y',Z", "2: 'x,y' / Z"},         {"A,,B", "3: A /  / B"},
      {"'a''b',X", "1: 'a''b',X"},         {"'open,X", "1: 'open,X"},
  };
  for (const auto& [text, want] : rows) {
    RunState state;
    SCOPED_TRACE(text);
    EXPECT_EQ(Pieces(state, SplitArgs(state, CountedString(text))), want);
  }
}

// A tab alone joins A and B, while a tab and a space split them at the space. A line of blanks
// still counts as one word, an empty one.
TEST(SplitWords, ExampleTable) {
  const std::pair<std::string, std::string> rows[] = {
      {"FOR I=1 TO 10", "4: FOR / I=1 / TO / 10"},
      {"A\tB", "1: AB"},
      {"A\t B", "2: A / B"},
      {"X 'a b' Y", "2: X'a b' / Y"},
      {"'a b' Y", "2: 'a b' / Y"},
      {"IF S = T THEN", "5: IF / S / = / T / THEN"},
      {"   \t ", "1: "},
      {"A 'b c", "1: A'b c"},
  };
  for (const auto& [text, want] : rows) {
    RunState state;
    SCOPED_TRACE(text);
    EXPECT_EQ(Pieces(state, SplitWords(state, CountedString(text))), want);
  }
}

TEST(Splitters, EmptyTextLeavesSlotsAsTheyWere) {
  RunState state;
  SplitArgs(state, CountedString("keep,this"));
  EXPECT_EQ(SplitArgs(state, CountedString()), 0);
  EXPECT_EQ(SplitWords(state, CountedString()), 0);
  // The pieces survive because both splitters return on empty text before they clear a slot.
  EXPECT_EQ(state.ArgSlots[1], "keep");
  EXPECT_EQ(state.ArgSlots[2], "this");
}

// 255 commas separate 256 empty pieces. 127 times "a " makes 254 bytes, and the final b brings the
// line to 255 bytes and 128 words.
TEST(Splitters, PiecesAreCutAt80AndNeverOverrunTheSlots) {
  RunState state;
  std::string text(100, 'x');
  text += ",X";
  EXPECT_EQ(SplitArgs(state, CountedString(text)), 2);
  EXPECT_EQ(state.ArgSlots[1].Length(), 80);
  EXPECT_EQ(state.ArgSlots[2], "X");
  std::string commas(255, ',');
  EXPECT_EQ(SplitArgs(state, CountedString(commas)), 256);
  std::string words;
  for (int i = 0; i < 127; ++i) words += "a ";
  words += "b";
  EXPECT_EQ(SplitWords(state, CountedString(words)), 128);
  EXPECT_EQ(state.ArgSlots[128], "b");
}

// a:b:c loses both colons, whereas a::b keeps the second, because it directly follows the first.
// In 'x=y' the only "=" is quoted, so the whole text stays on the left.
TEST(SplitSides, ColonAndAssignment) {
  const std::tuple<std::string, std::string, std::string> colon[] = {
      {"A,B:STRING", "A,B", "STRING"}, {"a:b:c", "a", "bc"}, {"a::b", "a", ":b"}, {"abc", "abc", ""}};
  for (const auto& [text, left, right] : colon) {
    RunState state;
    SplitAtColon(state, CountedString(text));
    EXPECT_EQ(state.LeftPart.Str() + "|" + state.RightPart.Str(), left + "|" + right) << text;
  }
  const std::tuple<std::string, std::string, std::string> assign[] = {
      {"S = 'a=b'", "S ", " 'a=b'"}, {"I=1 TO 10", "I", "1 TO 10"}, {"A==B", "A", "=B"}, {"'x=y'", "'x=y'", ""}};
  for (const auto& [text, left, right] : assign) {
    RunState state;
    SplitAssignment(state, CountedString(text));
    EXPECT_EQ(state.LeftPart.Str() + "|" + state.RightPart.Str(), left + "|" + right) << text;
  }
}

// "CLS" and "CLS()" give the same empty text, so the result does not tell whether parentheses were
// there. In X'q'(a) the quotes come through but the q does not.
TEST(ParenText, ExampleTable) {
  const std::pair<std::string, std::string> rows[] = {
      {"PRINT('Hello')", "'Hello'"},
      {"PUTS(1, 2, 7, 'a(b)')", "1, 2, 7, 'a(b)'"},
      {"CLS", ""},
      {"CLS()", ""},
      {"X(a(b)c)", "ab"},
      {"X(a)Y(b)", "ab"},
      {"X'q'(a)", "''a"},
  };
  for (const auto& [text, want] : rows) EXPECT_EQ(ParenText(CountedString(text)).Str(), want) << text;
}

// In 'it''s' the third quote opens a new stretch, so the parts join to its. This differs from
// SplitArgs, which copies such a quote as a plain byte.
TEST(QuotedText, ExampleTable) {
  const std::pair<std::string, std::string> rows[] = {
      {"'abc'", "abc"},  {"'abc", "ab"},     {"abc", ""},      {"''", ""},
      {"'a'b'c'", "ac"}, {"'it''s'", "its"}, {"'x' + S", "x"},
  };
  for (const auto& [text, want] : rows) EXPECT_EQ(QuotedText(CountedString(text)).Str(), want) << text;
}

TEST(LineTests, KeywordsAssignmentsConcatenation) {
  EXPECT_EQ(LeadingWord(CountedString("print('x')")).Str(), "PRINT");
  EXPECT_EQ(LeadingWord(CountedString("S=INPUT('a')")).Str(), "S=INPUT");
  EXPECT_EQ(LeadingWord(CountedString("END\tX")).Str(), "END\tX");
  EXPECT_EQ(LeadingWord(CountedString("\tprint")).Str(), "PRINT");
  // The tab stays at the end of the word, since only "(", a space or CR stops it, so this text
  // does not equal "PRINT".
  EXPECT_EQ(LeadingWord(CountedString("PRINT\t('x')")).Str(), "PRINT\t");
  EXPECT_EQ(LeadingWord(CountedString("  ")).Str(), "");
  EXPECT_FALSE(HasAssignment(CountedString("PRINT('A=B')")));
  EXPECT_TRUE(HasAssignment(CountedString("'A'=B")));
  // The quote after the closing one does not open a new stretch, which leaves the "+" outside.
  EXPECT_TRUE(HasConcatenation(CountedString("'a''+'")));
  EXPECT_FALSE(HasConcatenation(CountedString("'a+b'")));
  EXPECT_TRUE(IsQuotedLiteral(CountedString("a'b'c")));
  EXPECT_FALSE(IsQuotedLiteral(CountedString("'a'+'b'")));
}

// The label-line tests: semicolons and colons inside quotes do not count.
TEST(LineTests, SemicolonAndColonOutsideQuotes) {
  // In ';: the quote stays open to the end, so neither mark is found and the text comes back
  // whole.
  const struct {
    std::string_view text, cut;
    bool colon;
  } rows[] = {
      {"LOOP: ;note", "LOOP: ;", true}, {"'a;b':x", "'a;b':x", true}, {"'':x;", "'':x;", true},
      {"x ; y : z", "x ;", true},       {"';:", "';:", false},        {"", "", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(CutAtSemicolon(CountedString(row.text)).View(), row.cut) << row.text;
    EXPECT_EQ(HasColonOutsideQuotes(CountedString(row.text)), row.colon) << row.text;
  }
}

TEST(LineTests, JapaneseTextPassesUnchanged) {
  RunState state;
  // The second byte 7Bh lies in the ASCII range but is none that the scanners test for. Three
  // two-byte characters and two quotes make 8 bytes, hence substr(1, 6) below.
  const std::string japanese = "'\x93\xfa\x96\x7b\x8c\xea'";  // '日本語'
  EXPECT_EQ(SplitArgs(state, CountedString("1," + japanese)), 2);
  EXPECT_EQ(state.ArgSlots[2].Str(), japanese);
  EXPECT_EQ(ParenText(CountedString("PRINT(" + japanese + ")")).Str(), japanese);
  EXPECT_EQ(QuotedText(CountedString(japanese)).Str(), japanese.substr(1, 6));
}

TEST(TextHelpers, EdgeCases) {
  // The second byte 61h lies in the range a to z and is lowered to 41h, although it belongs to a
  // two-byte character.
  EXPECT_EQ(UpperCase(CountedString("\x83\x61")).Str(), "\x83\x41");
  EXPECT_EQ(UpperCase(CountedString("abc\xb1z")).Str(), "ABC\xb1Z");
  EXPECT_EQ(PadRight(CountedString(), 200).Length(), 80);
  EXPECT_EQ(PadRight(CountedString("ABCDE"), 3).Str(), "ABCDE");
  // XYZ is no prefix of ABCDEF; only its length of 3 matters.
  EXPECT_EQ(AfterPrefix(CountedString("ABCDEF"), CountedString("XYZ")).Str(), "DEF");
  EXPECT_EQ(AfterPrefix(CountedString("AB"), CountedString("ABC")).Str(), "");
  EXPECT_FALSE(StartsWith(CountedString("AB"), CountedString("ABC")));
  EXPECT_TRUE(StartsWith(CountedString("AB"), CountedString()));
  EXPECT_EQ(IntToText(-32768).Str(), "-32768");
  EXPECT_EQ(WordToText(65535).Str(), "65535");
  EXPECT_EQ(StripBlanks(CountedString(" a\t'b c' ")).Str(), "a'bc'");
}

}  // namespace
}  // namespace kolu::language
