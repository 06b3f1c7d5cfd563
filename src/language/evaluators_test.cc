/*
 * Pins down the number rule, both kinds of expression, the splitting of conditions and the table
 * lookups, mostly by tables of input and expected result. Expression rows each get their own
 * `Fixture`, so no row sees the Found indexes or variables another has touched. Texts that break
 * the rules are part of the tables, since scripts depend on what they give.
 */
#include "language/evaluators.h"

#include <gtest/gtest.h>

#include <string>

#include "language/tables.h"
#include "run/program_end.h"

namespace kolu::language {
namespace {

// A run state with the variables of the examples: WORD N = 7, STRING A = xy, B = z.
struct Fixture {
  // Entries are numbered in the order they are declared, so the values below must use the same
  // positions.
  Fixture() {
    Declare(state.WordVars, state.WordVarCount, "N");
    state.WordVars.Values[0] = 7;
    Declare(state.StringVars, state.StringVarCount, "A");
    state.StringVars.Values[0] = "xy";
    Declare(state.StringVars, state.StringVarCount, "B");
    state.StringVars.Values[1] = "z";
  }
  // A template because the WORD and STRING tables are different types that share the `Names`
  // layout.
  template <typename Table>
  static void Declare(Table& table, uint8_t& count, std::string_view name) {
    table.Names[count++] = name;
  }
  RunState state;
};

// Turns a failed conversion into "fails", so both outcomes fit in one table.
std::string Number(std::string_view text) {
  auto n = ReadNumber(CountedString(text));
  return n ? std::to_string(*n) : "fails";
}

// Only spaces may lead, so a tab fails, and so does a blank at the end. 2147483647 is 7FFFFFFFh,
// whose low 16 bits are 65535.
TEST(NumberRule, ExampleTable) {
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"42", "42"},           {"   42", "42"},     {"-1", "65535"},         {"$1F", "31"},
      {"$ff", "255"},         {"70000", "4464"},   {"42 ", "fails"},        {"- 5", "fails"},
      {"", "fails"},          {"  ", "fails"},     {"+", "fails"},          {"$", "fails"},
      {"\t5", "fails"},       {"+7", "7"},         {"2147483647", "65535"}, {"2147483648", "fails"},
      {"$FFFFFFFF", "65535"}, {"$000000001", "1"}, {"$100000000", "fails"}, {"99999999999", "fails"},
  };
  for (const auto& [text, want] : rows) EXPECT_EQ(Number(text), want) << "'" << text << "'";
}

// There is no precedence: 2+3*4 is 5*4 = 20. 300*300 is 90000, less 65536 gives 24464. Blanks
// inside an operand vanish, so "1 2" is 12.
TEST(EvalNumber, ChainsWorkLeftToRightAndWrap) {
  const std::pair<std::string_view, uint16_t> rows[] = {
      {"N", 7},       {" N ", 7},         {"N+1", 8},    {"N*N-1", 48}, {"2+3*4", 20},  {"2*3+4", 10},
      {"10-2-3", 5},  {"1 2", 12},        {"4 ", 4},     {"   4", 4},   {"$FF+1", 256}, {"65535+1", 0},
      {"0-1", 65535}, {"300*300", 24464}, {"-5", 65531}, {"", 0},       {"N + 2", 9},
  };
  for (const auto& [text, want] : rows) {
    Fixture f;
    EXPECT_EQ(EvalNumber(f.state, CountedString(text)), want) << text;
  }
}

// Lower-case n isn't the WORD N, and A is a STRING. In "5*-2" the "-" ends an empty operand, while
// "5+" keeps its last "+" as part of the operand.
TEST(EvalNumber, OperandThatIsNoNumberNorWordEndsTheProgram) {
  for (std::string_view text : {"n", "-5+1", "5*-2", "5+", "A+1", "99999999999"}) {
    Fixture f;
    EXPECT_THROW(EvalNumber(f.state, CountedString(text)), run::ProgramEnd) << text;
  }
}

TEST(EvalNumber, OperandKeepsItsFirst50Characters) {
  // The "+1" makes `ReadNumber` refuse the whole text, so the chain reads it and the capacity
  // applies. Dropping the last ten digits leaves 0 + 1.
  Fixture f;
  // 60 digits: the first 50 are zeros, so the operand reads as 0.
  std::string text = std::string(50, '0') + "1234567899+1";
  EXPECT_EQ(EvalNumber(f.state, CountedString(text)), 1);
}

// A "+" inside quotes splits too: "'a+b'+B" falls into 'a, b' and B, and only B gives text.
TEST(EvalString, ExampleTable) {
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"A+B", "xyz"},   {"'Drive '+A", "Drive xy"}, {"A+'-'+B", "xy-z"}, {"A + B", ""},
      {"'C:'+a", "C:"}, {"'a+b'+B", "z"},           {"A+", ""},          {"'lone'", "lone"},
  };
  for (const auto& [text, want] : rows) {
    Fixture f;
    EXPECT_EQ(EvalString(f.state, CountedString(text)).Str(), want) << text;
  }
}

// 4 and 3 lie beyond the declared entries, so no lookup could have left them there by chance.
TEST(Evaluators, KeepTheCallersFoundIndex) {
  Fixture f;
  f.state.FoundStringVar = 4;
  EvalString(f.state, CountedString("A+B"));
  EXPECT_EQ(f.state.FoundStringVar, 4);
  f.state.FoundWordVar = 3;
  EvalNumber(f.state, CountedString("N+N"));
  EXPECT_EQ(f.state.FoundWordVar, 3);
}

// Quotes don't hide an operator: "'x<y'=S" splits at the "<", while "S='x<y'" splits at the
// earlier "=". "><" comes back as "<>".
TEST(SplitCondition, ExampleTable) {
  const std::tuple<std::string_view, std::string_view, std::string_view, std::string_view> rows[] = {
      {"A>=10", ">=", "A", "10"}, {"A><B", "<>", "A", "B"},       {"A<>B", "<>", "A", "B"},
      {"A=<B", "=", "A", "<B"},   {"S='x<y'", "=", "S", "'x<y'"}, {"'x<y'=S", "<", "'x", "y'=S"},
      {"A>", ">", "A", ""},       {"AB", "", "AB", ""},           {"A<B>C", "<", "A", "B>C"},
  };
  for (const auto& [text, op, left, right] : rows) {
    RunState state;
    EXPECT_EQ(SplitCondition(state, CountedString(text)).Str(), op) << text;
    EXPECT_EQ(state.LeftPart.Str(), left) << text;
    EXPECT_EQ(state.RightPart.Str(), right) << text;
  }
}

// With two equal names at 3 and 7, the result shows that the scan doesn't stop at the first match.
// The failed lookups after it must leave 7 in place.
TEST(Lookups, HighestEqualEntryWinsAndFailureKeepsIndex) {
  RunState state;
  EXPECT_FALSE(FindWordVar(state, CountedString("X")));
  for (int i = 0; i < 8; ++i) state.WordVars.Names[i] = (i == 3 || i == 7) ? "SAME" : "OTHER";
  state.WordVarCount = 8;
  EXPECT_TRUE(FindWordVar(state, CountedString("SAME")));
  EXPECT_EQ(state.FoundWordVar, 7);
  EXPECT_FALSE(FindWordVar(state, CountedString("same")));
  EXPECT_FALSE(FindWordVar(state, CountedString(" SAME")));
  EXPECT_EQ(state.FoundWordVar, 7);
}

}  // namespace
}  // namespace kolu::language
