#include "engine/control.h"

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

// Joins the words from slot 2 up to the first word equal to `stop` (or to `stop2`); tells which
// slot held the stop word, 0 if none did.
int JoinWordsUntil(RunState& state, int count, std::string_view stop, std::string_view stop2, CountedString& joined) {
  for (int slot = 2; slot <= count; ++slot) {
    if (state.ArgSlots[slot] == stop || (!stop2.empty() && state.ArgSlots[slot] == stop2)) return slot;
    joined.Append(state.ArgSlots[slot]);
  }
  return 0;
}

}  // namespace

// FOR variable = start TO|DOWNTO limit: sets the WORD variable to start and opens a loop level.
void ForStatement(RunState& state, const CountedString& line) {
  int count = SplitWords(state, line);
  CountedString start;
  int stopSlot = JoinWordsUntil(state, count, "TO", "DOWNTO", start);
  if (stopSlot == 0) return;
  CountedString limitText = stopSlot < count ? state.ArgSlots[stopSlot + 1] : CountedString();
  if (++state.ForDepth > kMaxForDepth) {
    // The loop table is full: the run ends here, as it always did, but no longer as a success.
    state.Report.Record(host::ReportKind::kScriptError, state.LineNumber,
                        "FOR: more than " + std::to_string(kMaxForDepth) + " loops open at once; the run ends here");
    run::EndAtScriptError();
  }
  const uint16_t level = state.ForDepth;
  state.ForLine[level] = static_cast<uint16_t>(state.LineNumber);
  SplitAssignment(state, start);
  if (FindWordVar(state, UpperCase(StripBlanks(state.LeftPart)))) {
    state.ForVar[level] = state.FoundWordVar;
    state.WordVars.Values[state.FoundWordVar] = ReadNumber(state.RightPart).value_or(0);
  } else {
    run::ReportAtLine(state, run::kUndefinedVariable);
  }
  if (FindWordVar(state, UpperCase(StripBlanks(limitText)))) {
    state.ForLimit[level] = state.WordVars.Values[state.FoundWordVar];
  } else {
    state.ForLimit[level] = ReadNumber(limitText).value_or(0);
  }
}

// FOREND: raises the innermost loop's variable by one and repeats from the line after its FOR
// until the variable passes the limit.
void ForEndRule(RunState& state) {
  if (state.ForDepth == 0) {
    run::ReportAtLine(state, run::kLoopError);
    return;
  }
  const uint16_t level = state.ForDepth;
  uint16_t& variable = state.WordVars.Values[state.ForVar[level]];
  variable = static_cast<uint16_t>(variable + 1);
  if (variable > state.ForLimit[level]) {
    --state.ForDepth;
    return;
  }
  JumpToLine(state, state.ForLine[level]);
}

// GOTO label: continues at the line after the label's line.
void GotoStatement(RunState& state, const CountedString& line) {
  if (SplitWords(state, line) != 2) run::SyntaxError(state);
  if (!FindLabel(state, state.ArgSlots[2])) {
    run::ReportAtLine(state, run::kUndefinedLabel);
    return;
  }
  JumpToLine(state, state.Labels.Values[state.FoundLabel]);
}

// IF left operator right THEN: the lines up to ENDELSE or ENDIF run when the condition holds.
void IfStatement(RunState& state, const CountedString& line) {
  if (state.IfSkip) {
    ++state.IfSkipDepth;
    return;
  }
  int count = SplitWords(state, line);
  CountedString condition;
  bool hasThen = JoinWordsUntil(state, count, "THEN", {}, condition) != 0;
  CountedString op = SplitCondition(state, condition);
  if (op.Empty()) {
    ConditionError(state);
    return;
  }
  if (!hasThen) run::ReportAtLine(state, run::kNoThen);
  ++state.IfDepth;
  const CountedString left = state.LeftPart;
  const CountedString right = state.RightPart;
  bool holds = true;
  if (FindStringVar(state, left)) {
    if (!(op == "=" || op == "<>")) {
      ConditionError(state);
      return;
    }
    CountedString leftValue = state.StringVars.Values[state.FoundStringVar];
    CountedString rightValue =
        FindStringVar(state, right) ? CountedString(state.StringVars.Values[state.FoundStringVar]) : QuotedText(right);
    holds = (leftValue == rightValue) == (op == "=");
  } else {
    long a, b;
    bool known = true;
    if (FindWordVar(state, left)) {
      a = state.WordVars.Values[state.FoundWordVar];
      b = FindWordVar(state, right) ? state.WordVars.Values[state.FoundWordVar] : ReadNumber(right).value_or(0);
    } else if (FindIntVar(state, left)) {
      a = state.IntVars.Values[state.FoundIntVar];
      b = FindIntVar(state, right) ? state.IntVars.Values[state.FoundIntVar]
                                   : static_cast<int16_t>(ReadNumber(right).value_or(0));
    } else {
      known = false;
    }
    if (known) {
      if (op == "=") holds = a == b;
      else if (op == "<>") holds = a != b;
      else if (op == "<") holds = a < b;
      else if (op == "<=") holds = a <= b;
      else if (op == ">") holds = a > b;
      else holds = a >= b;
    }
  }
  state.IfSkip = !holds;
}

void ConditionError(RunState& state) { run::ReportAtLine(state, run::kConditionError); }

// ENDIF: closes the innermost IF, first those opened inside a skipped branch.
void EndIfRule(RunState& state) {
  if (state.IfSkip) {
    if (state.IfSkipDepth != 0) {
      --state.IfSkipDepth;
    } else if (state.IfDepth != 0) {
      --state.IfDepth;
      state.IfSkip = false;
    } else {
      run::ReportAtLine(state, run::kBranchError);
    }
    return;
  }
  if (state.IfDepth != 0) --state.IfDepth;
  else run::ReportAtLine(state, run::kBranchError);
}

// ENDELSE: switches to the other branch of the innermost IF not inside a skipped branch.
void EndElseRule(RunState& state) {
  if (state.IfSkipDepth == 0) state.IfSkip = !state.IfSkip;
}

// CASE name: opens a CASE block on the variable's value; lines are skipped until a branch
// label matches it.
void CaseStatement(RunState& state, const CountedString& line) {
  SplitWords(state, line);
  const bool wasOpen = state.CaseDepth == 1;
  if (wasOpen) ++state.CaseNest;
  const CountedString name = UpperCase(state.ArgSlots[2]);
  // Only a CASE opened while none is open takes the selector's values.
  CaseSelectorRecord& selector = state.CaseSelector;
  bool any = false;
  if (FindStringVar(state, name)) {
    any = true;
    if (!wasOpen) {
      selector.StringValue = state.StringVars.Values[state.FoundStringVar];
      selector.HasString = true;
    }
  }
  if (FindWordVar(state, name)) {
    any = true;
    if (!wasOpen) {
      selector.WordValue = state.WordVars.Values[state.FoundWordVar];
      selector.HasWord = true;
    }
  }
  if (FindIntVar(state, name)) {
    any = true;
    if (!wasOpen) {
      selector.IntValue = state.IntVars.Values[state.FoundIntVar];
      selector.HasInt = true;
    }
  }
  if (!any) run::SyntaxError(state);
  if (state.CaseNest == 0) state.CaseDepth = 1;
  state.CaseSkip = true;
}

// value: (inside a CASE block, any line with a colon outside quotes): the lines after it run
// when the value equals the selector's, and are skipped otherwise.
void CaseBranchCheck(RunState& state, const CountedString& line) {
  CountedString cut = CutAtSemicolon(line);
  if (cut.Empty() || !HasColonOutsideQuotes(cut)) return;
  CountedString value;
  int i = 0;
  while (i < cut.Length() && IsBlank(cut[i])) ++i;
  for (; i < cut.Length() && cut[i] != ':'; ++i) value.Append(cut[i]);
  const CaseSelectorRecord& selector = state.CaseSelector;
  if (selector.HasString) {
    CountedString text;
    if (IsQuotedLiteral(value)) {
      text = QuotedText(value);
    } else if (FindStringVar(state, value)) {
      text = state.StringVars.Values[state.FoundStringVar];
    } else {
      run::ReportAtLine(state, run::kUndefinedVariable);
      run::EndAtScriptError();
    }
    state.CaseSkip = !(text == selector.StringValue);
  }
  if (selector.HasWord || selector.HasInt) {
    auto number = ReadNumber(value);
    if (!number) {
      run::ReportAtLine(state, run::kBadNumber);
      run::EndAtScriptError();
    }
    if (selector.HasWord) state.CaseSkip = *number != selector.WordValue;
    if (selector.HasInt) state.CaseSkip = static_cast<int16_t>(*number) != selector.IntValue;
  }
}

// CASEEND: closes the innermost CASE block.
void CaseEndRule(RunState& state) {
  if (state.CaseDepth == 0) {
    run::ReportAtLine(state, run::kBranchError);
    run::EndAtScriptError();
  }
  if (state.CaseNest == 0) {
    state.CaseDepth = 0;
    state.CaseSkip = false;
    state.CaseSelector.HasString = state.CaseSelector.HasWord = state.CaseSelector.HasInt = false;
  } else {
    --state.CaseNest;
    state.CaseSkip = true;
  }
}

void JumpToLine(RunState& state, uint16_t lines) {
  state.ScriptFile.Reopen(*state.Host.Disk, state.ScriptPath);
  if (lines == 0) {
    // The count of lines to read never reaches 0 again: the jump reads on to the end, and the
    // run ends as at the end of the file.
    CountedString line;
    state.LineNumber = 0;
    while (!state.ScriptFile.AtEnd()) {
      state.ScriptFile.ReadLine(line);
      ++state.LineNumber;
    }
    return;
  }
  state.ScriptFile.SkipLines(lines);
  state.LineNumber = lines;
}

}  // namespace kolu::engine
