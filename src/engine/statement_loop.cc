#include "engine/statement_loop.h"

#include <string_view>

#include "engine/control.h"
#include "language/evaluators.h"
#include "language/scanners.h"
#include "language/tables.h"
#include "language/text_helpers.h"
#include "startup/messages.h"
#include "startup/program_end.h"
#include "startup/reporters.h"
#include "statements/statements.h"

namespace kolu::engine {

using namespace language;
using namespace statements;

namespace {

struct StatementEntry {
  std::string_view Keyword;
  void (*Handler)(RunState&, const CountedString&);
};

void Cls(RunState& state, const CountedString&) { ClsStatement(state); }
void Halt(RunState& state, const CountedString&) { HaltStatement(state); }

// The statement table, in the order the statement loop tests the leading word.
constexpr StatementEntry kStatements[] = {
    {"PRINT", PrintStatement},   {"BOX", BoxStatement},       {"EXCHANGE", ExchangeStatement},
    {"COPY", CopyStatement},     {"DELETE", DeleteStatement}, {"MKDIR", MkdirStatement},
    {"RMDIR", RmdirStatement},   {"INC", IncStatement},       {"DEC", DecStatement},
    {"PAUSE", PauseStatement},   {"CLS", Cls},                {"EXEC", ExecStatement},
    {"HALT", Halt},              {"LOCATE", LocateStatement}, {"PUTS", PutsStatement},
    {"APPEND", AppendStatement}, {"COLOR", ColorStatement},
};

struct ValueEntry {
  std::string_view Keyword;
  CountedString (*Handler)(RunState&, const CountedString&);
};

// The value statements that deliver a text to a STRING target.
constexpr ValueEntry kStringValues[] = {
    {"INPUT", InputStatement},         {"ENV", EnvStatement},       {"FILESELECT", FileSelectStatement},
    {"DIRSELECT", DirSelectStatement}, {"SELECT", SelectStatement}, {"CUT", CutStatement},
    {"GETSTRING", GetStringStatement},
};

void AssignString(RunState& state, int target, const CountedString& value) {
  CountedString word = LeadingWord(value);
  if (IsValueStatement(word)) {
    for (const ValueEntry& entry : kStringValues) {
      if (word == entry.Keyword) {
        CountedString result = entry.Handler(state, value);
        StoreString(state, target, result);
        return;
      }
    }
    return;  // another statement word: the target keeps its value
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
  int target = state.FoundWordVar;
  bool isInt = !isWord && FindIntVar(state, name);
  if (isInt) target = state.FoundIntVar;
  // GETDOSLINE and LENGTH run whatever the target's kind.
  CountedString word = LeadingWord(value);
  bool fromHandler = true;
  uint16_t handled = 0;
  if (word == "GETDOSLINE") handled = GetDosLineStatement(state);
  else if (word == "LENGTH") handled = LengthStatement(state, line);
  else fromHandler = false;
  if (isWord) {
    uint16_t result;
    if (fromHandler) result = handled;
    else if (auto number = ReadNumber(value)) result = *number;
    else result = EvalNumber(state, value);
    state.WordVars.Values[target] = result;
  } else if (isInt) {
    if (auto number = ReadNumber(value)) state.IntVars.Values[target] = static_cast<int16_t>(*number);
  } else {
    startup::ReportAtLine(state, startup::kUndefinedVariable);
  }
}

void Statement(RunState& state, const CountedString& line) {
  CountedString word = LeadingWord(line);
  if (!state.IfSkip && !state.CaseSkip) {
    for (const StatementEntry& entry : kStatements) {
      if (word == entry.Keyword) {
        entry.Handler(state, line);
        break;
      }
    }
  }
  if (word == "FOREND") ForEndRule(state);
  else if (word == "ENDIF") EndIfRule(state);
  else if (word == "ENDELSE") EndElseRule(state);
  else if (word == "CASEEND") CaseEndRule(state);
}

}  // namespace

void HandleLine(RunState& state, const CountedString& line) {
  if (line.Length() > 0 && line[0] == ';') return;
  bool blank = true;
  for (int i = 0; i < line.Length() && blank; ++i) blank = IsBlank(line[i]);
  if (blank) return;
  if (line == "END") return;
  SplitWords(state, line);
  if (state.CaseDepth != 0) CaseBranchCheck(state, line);
  const CountedString first = state.ArgSlots[1];
  if (IsControlWord(first)) {
    if (first == "FOR") ForStatement(state, line);
    else if (first == "IF") IfStatement(state, line);
    else if (first == "CASE") CaseStatement(state, line);
    else if (!state.IfSkip) GotoStatement(state, line);
    return;
  }
  if (HasAssignment(line) && !state.IfSkip && !state.CaseSkip) {
    Assignment(state, line);
    return;
  }
  Statement(state, line);
}

void RunScript(RunState& state) {
  CountedString line;
  state.ScriptFile.Reopen(*state.Host.Disk, state.ScriptPath);
  state.LineNumber = 0;
  state.IfSkip = state.CaseSkip = false;
  while (!state.ScriptFile.AtEnd()) {
    state.ScriptFile.ReadLine(line);
    ++state.LineNumber;
    if (line == "BEGIN") break;
  }
  while (!state.ScriptFile.AtEnd()) {
    state.ScriptFile.ReadLine(line);
    ++state.LineNumber;
    if (state.LineLimit != 0 && ++state.LinesRun > state.LineLimit) startup::EndProgram();
    HandleLine(state, line);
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
