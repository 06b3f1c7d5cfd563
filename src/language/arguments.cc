/*
 * Works out the text of an argument by trying a concatenation, a STRING variable and quoted text
 * in the order each rule asks for. Lookups hand their hit over through `FoundStringVar`,
 * `FoundWordVar` and `FoundIntVar` in the run state. Argument lists go through `ParenText` and
 * `SplitArgs`, and a wrong count ends the program.
 */
#include "language/arguments.h"

#include "language/evaluators.h"
#include "language/scanners.h"
#include "language/tables.h"
#include "language/text_helpers.h"
#include "run/reporters.h"

namespace kolu::language {
namespace {

// Valid only right after a successful `FindStringVar`, which sets the index read here.
CountedString StringValue(const RunState& state) {
  return CountedString(state.StringVars.Values[state.FoundStringVar].View());
}

}  // namespace

CountedString ConcatenationFirstText(RunState& state, const CountedString& argument) {
  if (HasConcatenation(argument)) return EvalString(state, argument);
  if (FindStringVar(state, UpperCase(argument))) return StringValue(state);
  return QuotedText(argument);
}

CountedString VariableFirstText(RunState& state, const CountedString& argument, EmptyVariable empty) {
  // A passed-over empty variable falls through to the literal reading: with 'Q' declared empty,
  // the argument 'Q' gives Q.
  if (FindStringVar(state, UpperCase(argument)) &&
      (empty == EmptyVariable::kTaken || !state.StringVars.Values[state.FoundStringVar].Empty()))
    return StringValue(state);
  if (HasConcatenation(argument)) return EvalString(state, argument);
  return QuotedText(argument);
}

CountedString StrictText(RunState& state, const CountedString& argument, NumberVariables numbers) {
  if (HasConcatenation(argument)) return EvalString(state, argument);
  const CountedString name = UpperCase(argument);
  if (FindStringVar(state, name)) return StringValue(state);
  if (numbers == NumberVariables::kShown) {
    if (FindWordVar(state, name)) return WordToText(state.WordVars.Values[state.FoundWordVar]);
    if (FindIntVar(state, name)) return IntToText(state.IntVars.Values[state.FoundIntVar]);
  }
  // Comes after the lookups, so a variable whose name holds quotes wins over the literal.
  if (IsQuotedLiteral(argument)) return QuotedText(argument);
  run::SyntaxError(state);
}

void TakeArguments(RunState& state, const CountedString& line, int count) {
  if (SplitArgs(state, ParenText(line)) != count) run::SyntaxError(state);
}

int TakeArguments(RunState& state, const CountedString& line, int low, int high) {
  const int count = SplitArgs(state, ParenText(line));
  if (count < low || count > high) run::SyntaxError(state);
  return count;
}

}  // namespace kolu::language
