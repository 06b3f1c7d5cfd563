/*
 * Checks the text rules side by side on the same arguments, then the length check of argument
 * lists. `Text` runs one rule on its own `Fixture` and turns the exception that ends a program
 * into "!", so failures fit in the same table as texts. The variables are chosen to make the rules
 * disagree.
 */
#include "language/arguments.h"

#include <gtest/gtest.h>

#include <string>

#include "run/program_end.h"

namespace kolu::language {
namespace {

// STRING A = x, B = y, A+B = plus (a name holding "+"), 'Q' = empty; WORD N = 7.
struct Fixture {
  Fixture() {
    String("A", "x");
    String("B", "y");
    // Tells the rules apart: looked up whole it gives plus, while as a concatenation x and y join
    // to xy.
    String("A+B", "plus");
    String("'Q'", "");
    state.WordVars.Names[state.WordVarCount] = "N";
    state.WordVars.Values[state.WordVarCount++] = 7;
  }
  void String(std::string_view name, std::string_view value) {
    state.StringVars.Names[state.StringVarCount] = name;
    state.StringVars.Values[state.StringVarCount++] = value;
  }
  RunState state;
};

// The text a rule gives, or "!" when it ends the program.
template <typename Rule>
std::string Text(Rule rule, std::string_view argument) {
  // A new state for each call, so a Found index left by one rule can't reach the next.
  Fixture f;
  try {
    return rule(f.state, CountedString(argument)).Str();
  } catch (const run::ProgramEnd&) {
    return "!";
  }
}

TEST(ArgumentText, EachRuleKeepsItsOrder) {
  struct Row {
    std::string_view argument, concatenationFirst, variableFirst, passedOver, strict, strictNumbers;
  };
  // The lookup upper-cases but keeps blanks, so "a" finds A while " A" does not. N shows its 7
  // only where number variables are allowed.
  const Row rows[] = {
      {"A+B", "xy", "plus", "plus", "xy", "xy"},
      {"'Q'", "", "", "Q", "", ""},
      {"a", "x", "x", "x", "x", "x"},
      {"N", "", "", "", "!", "7"},
      {"'lit'", "lit", "lit", "lit", "lit", "lit"},
      {"bare", "", "", "", "!", "!"},
      {"' x '+B", " x y", " x y", " x y", " x y", " x y"},
      {" A", "", "", "", "!", "!"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.argument));
    EXPECT_EQ(Text(ConcatenationFirstText, row.argument), row.concatenationFirst);
    EXPECT_EQ(Text([](RunState& s, const CountedString& a) { return VariableFirstText(s, a); }, row.argument),
              row.variableFirst);
    EXPECT_EQ(
        Text([](RunState& s, const CountedString& a) { return VariableFirstText(s, a, EmptyVariable::kPassedOver); },
             row.argument),
        row.passedOver);
    EXPECT_EQ(Text([](RunState& s, const CountedString& a) { return StrictText(s, a); }, row.argument), row.strict);
    EXPECT_EQ(Text([](RunState& s, const CountedString& a) { return StrictText(s, a, NumberVariables::kShown); },
                   row.argument),
              row.strictNumbers);
  }
}

TEST(TakeArguments, OtherCountsAreSyntaxErrors) {
  RunState state;
  // The comma inside the quotes doesn't split, so the list has two arguments, and the first is in
  // slot 1.
  const CountedString line("PUTS('a,b', 2)");
  EXPECT_NO_THROW(TakeArguments(state, line, 2));
  EXPECT_EQ(state.ArgSlots[1], "'a,b'");
  EXPECT_THROW(TakeArguments(state, line, 1), run::ProgramEnd);
  EXPECT_EQ(TakeArguments(state, line, 1, 2), 2);
  EXPECT_THROW(TakeArguments(state, line, 3, 4), run::ProgramEnd);
  // A line without parentheses doesn't pass as one argument.
  EXPECT_THROW(TakeArguments(state, CountedString("CLS"), 1), run::ProgramEnd);
}

}  // namespace
}  // namespace kolu::language
