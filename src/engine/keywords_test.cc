/*
 * Pins down how the keyword index answers: the first test asks the lookups about chosen words, the
 * second walks the three tables for duplicates and entries without a handler.
 */
#include "engine/keywords.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kolu::engine {
namespace {

TEST(KeywordIndex, WordsAreMatchedExactly) {
  EXPECT_TRUE(IsValueWord(CountedString("CLS")));
  EXPECT_FALSE(IsValueWord(CountedString("cls")));
  // The whole text is compared, so one trailing blank is enough to miss; callers must pass the
  // word already cut out.
  EXPECT_FALSE(IsValueWord(CountedString("CLS ")));
  EXPECT_TRUE(IsStatementWord(CountedString("CLS")));
  EXPECT_FALSE(IsStatementWord(CountedString("INPUT")));
  EXPECT_TRUE(IsValueWord(CountedString("LENGTH")));
  EXPECT_FALSE(IsValueWord(CountedString("GETDOSLINE")));
  EXPECT_NE(FindKeyword(CountedString("GETDOSLINE"))->NumberValue, nullptr);
  EXPECT_TRUE(IsControlWord(CountedString("GOTO")));
  EXPECT_FALSE(IsControlWord(CountedString("goto")));
  EXPECT_FALSE(IsControlWord(CountedString("FOREND")));
  EXPECT_TRUE(IsBlockEnd(CountedString("FOREND")));
  EXPECT_FALSE(IsBlockEnd(CountedString("PRINT")));
}

// Every keyword does something, and no word is in two tables or twice in one.
TEST(KeywordIndex, EachWordOnceAndHandled) {
  // One set serves all three loops, which is how a word shared between two tables shows up as a
  // failed insert.
  std::set<std::string_view> words;
  for (const Keyword& k : Keywords()) {
    EXPECT_TRUE(words.insert(k.Word).second) << k.Word;
    EXPECT_TRUE(k.Statement != nullptr || k.StringValue != nullptr || k.NumberValue != nullptr) << k.Word;
  }
  for (const ControlWord& c : ControlWords()) EXPECT_TRUE(words.insert(c.Word).second) << c.Word;
  for (const BlockEnd& b : BlockEnds()) EXPECT_TRUE(words.insert(b.Word).second) << b.Word;
}

}  // namespace
}  // namespace kolu::engine
