/*
 * Runs the script's body one line at a time. RunScript skips to BEGIN, then hands each line to
 * HandleLine, directly or through the trace. HandleLine splits and classifies the line, then calls
 * the handler from the keyword index or does the assignment itself. The skip flags in the run's
 * state decide whether a line takes effect.
 */
#include "engine/statement_loop.h"

#include <string_view>

#include "engine/control.h"
#include "engine/keywords.h"
#include "language/evaluators.h"
#include "language/scanners.h"
#include "language/tables.h"
#include "language/text_helpers.h"
#include "run/messages.h"
#include "run/program_end.h"
#include "run/reporters.h"

namespace kolu::engine {

using namespace language;

namespace {

// Tries a value word first, then a concatenation, then a string variable's name, and last quoted
// text, so a value word wins over a variable of the same name.
void AssignString(RunState& state, int target, const CountedString& value) {
  const Keyword* keyword = FindKeyword(LeadingWord(value));
  if (keyword != nullptr && keyword->ValueWord) {
    // A value word that delivers no text leaves the target as it was.
    if (keyword->StringValue != nullptr) StoreString(state, target, keyword->StringValue(state, value));
    return;
  }
  if (HasConcatenation(value)) {
    StoreString(state, target, EvalString(state, value));
  } else if (FindStringVar(state, UpperCase(StripBlanks(value)))) {
    StoreString(state, target, CountedString(state.StringVars.Values[state.FoundStringVar]));
  } else {
    StoreString(state, target, QuotedText(value));
  }
}

void Assignment(RunState& state, const CountedString& line) {
  SplitAssignment(state, line);
  const CountedString value = state.RightPart;
  const CountedString name = UpperCase(StripBlanks(state.LeftPart));
  if (FindStringVar(state, name)) {
    AssignString(state, state.FoundStringVar, value);
    return;
  }
  bool isWord = FindWordVar(state, name);
  // Kept now, because a lookup made while the value is worked out may change FoundWordVar.
  int target = state.FoundWordVar;
  bool isInt = !isWord && FindIntVar(state, name);
  if (isInt) target = state.FoundIntVar;
  // A word that delivers a number runs whatever the target's kind.
  const Keyword* keyword = FindKeyword(LeadingWord(value));
  const bool fromHandler = keyword != nullptr && keyword->NumberValue != nullptr;
  const uint16_t handled = fromHandler ? keyword->NumberValue(state, line) : 0;
  if (isWord) {
    uint16_t result;
    if (fromHandler) result = handled;
    else if (auto number = ReadNumber(value)) result = *number;
    else result = EvalNumber(state, value);
    state.WordVars.Values[target] = result;
  } else if (isInt) {
    // An int takes only a plain number; with other values it stays as it was. A number of 65535 is
    // stored as -1.
    if (auto number = ReadNumber(value)) state.IntVars.Values[target] = static_cast<int16_t>(*number);
  } else {
    run::ReportAtLine(state, run::kUndefinedVariable);
  }
}

}  // namespace

void HandleLine(RunState& state, const CountedString& line) {
  if (PassedOver(line)) return;
  SplitWords(state, line);
  if (state.CaseDepth != 0) CaseBranchCheck(state, line);
  const LineClass what = ClassifyLine(state.ArgSlots[1], line);
  // Read after CaseBranchCheck, so that a change it makes to the flags already counts for this
  // line.
  const bool skipped = state.IfSkip || state.CaseSkip;
  switch (what.Kind) {
    case LineKind::kControl:
      // CaseSkip alone does not hold back a control word; only IfSkip does, and not for words
      // marked to run there.
      if (what.Control->RunsInSkippedIf || !state.IfSkip) what.Control->Handler(state, line);
      return;
    case LineKind::kAssignment:
      if (!skipped) {
        Assignment(state, line);
        return;
      }
      // In a skipped branch the line is read by its leading word: a block end closes its block.
      if (const BlockEnd* end = FindBlockEnd(LeadingWord(line))) end->Rule(state);
      return;
    case LineKind::kBlockEnd: what.End->Rule(state); return;
    case LineKind::kStatement:
      if (!skipped) what.Word->Statement(state, line);
      return;
    case LineKind::kNoStatement: return;
  }
}

void RunScript(RunState& state) {
  CountedString line;
  state.ScriptFile.Reopen(*state.Host.Disk, state.ScriptPath);
  state.LineNumber = 0;
  // ResetTables clears the block depths but not these flags, so a nested run would otherwise start
  // with its caller's.
  state.IfSkip = state.CaseSkip = false;
  while (!state.ScriptFile.AtEnd()) {
    state.ScriptFile.ReadLine(line);
    ++state.LineNumber;
    if (line == "BEGIN") break;
  }
  while (!state.ScriptFile.AtEnd()) {
    // A signal that asks the run to end stops it here, after the line it came in.
    run::EndIfInterrupted();
    state.ScriptFile.ReadLine(line);
    // Must match the lines read: after a nested run, the caller's file is reopened and this many
    // lines are skipped.
    ++state.LineNumber;
    // With a limit of 3, three lines run and the fourth ends the program. Skipped lines count too,
    // and a nested run adds to the same LinesRun.
    if (state.LineLimit != 0 && ++state.LinesRun > state.LineLimit) run::EndProgram();
    // A trace costs a run without one this test alone.
    if (state.Trace != nullptr) [[unlikely]] {
      state.Trace->RunLine(line);
    } else {
      HandleLine(state, line);
    }
  }
}

}  // namespace kolu::engine
