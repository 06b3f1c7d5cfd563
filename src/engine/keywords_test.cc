/*
 * Checks the word tables from three sides: single lookups by exact spelling, walks over all the
 * rows for duplicates and missing handlers, and whole lines given to ClassifyLine. The walks read
 * the same tables that the lookups search, so a new row is covered without a new test. The line
 * rows pin which kind wins when a line could be read in more than one way.
 */
#include "engine/keywords.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/statement_loop.h"

namespace kolu::engine {
namespace {

TEST(KeywordIndex, WordsAreMatchedExactly) {
  EXPECT_TRUE(IsValueWord(CountedString("CLS")));
  EXPECT_FALSE(IsValueWord(CountedString("cls")));
  // The match takes in the whole word, trailing blank included, so the word must be cut out before
  // the lookup.
  EXPECT_FALSE(IsValueWord(CountedString("CLS ")));
  EXPECT_TRUE(IsStatementWord(CountedString("CLS")));
  EXPECT_FALSE(IsStatementWord(CountedString("INPUT")));
  EXPECT_TRUE(IsValueWord(CountedString("LENGTH")));
  EXPECT_FALSE(IsValueWord(CountedString("GETDOSLINE")));
  // GETDOSLINE has a number handler and still fails IsValueWord: the flag and the handlers are set
  // separately in the table.
  EXPECT_NE(FindKeyword(CountedString("GETDOSLINE"))->NumberValue, nullptr);
  EXPECT_TRUE(IsControlWord(CountedString("GOTO")));
  EXPECT_FALSE(IsControlWord(CountedString("goto")));
  EXPECT_FALSE(IsControlWord(CountedString("FOREND")));
  EXPECT_TRUE(IsBlockEnd(CountedString("FOREND")));
  EXPECT_FALSE(IsBlockEnd(CountedString("PRINT")));
}

// Every keyword does something, and no word is in two tables or twice in one.
TEST(KeywordIndex, EachWordOnceAndHandled) {
  std::set<std::string_view> words;
  for (const Keyword& k : Keywords()) {
    EXPECT_TRUE(words.insert(k.Word).second) << k.Word;
    EXPECT_TRUE(k.Statement != nullptr || k.StringValue != nullptr || k.NumberValue != nullptr) << k.Word;
  }
  for (const ControlWord& c : ControlWords()) EXPECT_TRUE(words.insert(c.Word).second) << c.Word;
  for (const BlockEnd& b : BlockEnds()) EXPECT_TRUE(words.insert(b.Word).second) << b.Word;
}

// Each block word has one row, in one of the two tables, so that every switch over the words
// meets every row.
TEST(KeywordIndex, EachBlockWordHasOneRow) {
  std::set<BlockWord> ids;
  for (const ControlWord& c : ControlWords()) EXPECT_TRUE(ids.insert(c.Id).second) << c.Word;
  for (const BlockEnd& b : BlockEnds()) EXPECT_TRUE(ids.insert(b.Id).second) << b.Word;
  // kCaseEnd is the last enumerator with value 7, so eight ids are wanted; a word added after it
  // must take its place here.
  EXPECT_EQ(ids.size(), static_cast<size_t>(BlockWord::kCaseEnd) + 1);
}

TEST(ClassifyLine, KindsInTheLoopsOrder) {
  const std::pair<const char*, LineKind> rows[] = {
      {"IF A = 1 THEN", LineKind::kControl},       {"GOTO X", LineKind::kControl},
      {"if A = 1 THEN", LineKind::kAssignment},  // control words only as written
      {"goto X", LineKind::kNoStatement},          {"N = N+1", LineKind::kAssignment},
      {"PRINT(1,1,7,'=')", LineKind::kStatement},  // an "=" inside quotes
      {"ENDIF = 1", LineKind::kAssignment},        {"forend", LineKind::kBlockEnd},
      {"CASEEND ; done", LineKind::kBlockEnd},     {"print(1,1,7,'A')", LineKind::kStatement},
      {"INPUT(1,1,5,'')", LineKind::kNoStatement}, {"PRINTX(1)", LineKind::kNoStatement},
  };
  for (const auto& [text, kind] : rows) {
    SCOPED_TRACE(text);
    const CountedString line(text);
    // Without a space, find gives npos and substr keeps the whole text, as for "PRINTX(1)".
    const CountedString first(std::string_view(text).substr(0, std::string_view(text).find(' ')));
    const LineClass what = ClassifyLine(first, line);
    EXPECT_EQ(what.Kind, kind);
    // INPUT is found as a keyword but has no Statement handler, so its line is kNoStatement and
    // still carries a Word.
    EXPECT_EQ(what.Word != nullptr, kind == LineKind::kStatement || std::string_view(text).starts_with("INPUT"));
  }
  EXPECT_EQ(ClassifyLine(CountedString("FOR"), CountedString("FOR I = 1 TO 2")).Block(), BlockWord::kFor);
  EXPECT_EQ(ClassifyLine(CountedString("Endelse"), CountedString("Endelse")).Block(), BlockWord::kEndElse);
}

}  // namespace
}  // namespace kolu::engine
