/*
 * Fills the variable and label tables before any statement runs, reading the script from the top
 * three times. The first read takes the VAR names, the second the LABEL names, and the third finds
 * the body line of each label. The tables must be reset beforehand, since names are appended at
 * the current counts. A duplicate name or an undeclared body label is reported and ends the
 * program.
 */
#include "engine/passes.h"

#include <string_view>

#include "language/scanners.h"
#include "language/tables.h"
#include "language/text_helpers.h"
#include "run/messages.h"
#include "run/program_end.h"
#include "run/reporters.h"

namespace kolu::engine {

using namespace language;

namespace {

enum class Kind { kString, kWord, kInt };

// Stores a name at the next entry of a table. A table that is full takes no more names: the
// surplus names of a line are dropped without a message.
template <typename Names>
void AppendName(Names& names, uint8_t& count, const CountedString& name) {
  if (count >= kTableEntries) return;
  names[count] = name;
  ++count;
}

// Reports at ScanLine, so both passes must count a line before they handle it.
[[noreturn]] void Duplicate(RunState& state, std::string_view message) {
  run::ReportError(state, message, state.ScanLine);
  run::EndAtScriptError();
}

// Checks only the table of the same kind, so one name may be both a STRING and a WORD; Assignment
// then finds the string first.
void Declare(RunState& state, Kind kind, const CountedString& name) {
  switch (kind) {
    case Kind::kString:
      if (FindStringVar(state, name)) Duplicate(state, run::kDuplicateString);
      AppendName(state.StringVars.Names, state.StringVarCount, name);
      break;
    case Kind::kWord:
      if (FindWordVar(state, name)) Duplicate(state, run::kDuplicateWord);
      AppendName(state.WordVars.Names, state.WordVarCount, name);
      break;
    case Kind::kInt:
      if (FindIntVar(state, name)) Duplicate(state, run::kDuplicateInt);
      AppendName(state.IntVars.Names, state.IntVarCount, name);
      break;
  }
}

// The type may be in any letter case. A line with another type declares nothing and gives no
// message.
void DeclarationLine(RunState& state, const CountedString& line) {
  SplitAtColon(state, StripBlanks(line));
  CountedString type = UpperCase(state.RightPart);
  Kind kind;
  if (type == "STRING") kind = Kind::kString;
  else if (type == "WORD") kind = Kind::kWord;
  else if (type == "INT") kind = Kind::kInt;
  else return;
  CountedString names = state.LeftPart;
  int count = SplitArgs(state, names);
  for (int slot = 1; slot <= count; ++slot) Declare(state, kind, UpperCase(state.ArgSlots[slot]));
}

void LabelLine(RunState& state, const CountedString& line) {
  int count = SplitArgs(state, line);
  for (int slot = 1; slot <= count; ++slot) {
    CountedString name = StripBlanks(state.ArgSlots[slot]);
    if (FindLabel(state, name)) Duplicate(state, run::kDuplicateLabel);
    AppendName(state.Labels.Names, state.LabelCount, UpperCase(name));
  }
}

// A section ends at a section word once at least one entry line of it has been taken.
struct Section {
  bool open = false;
  // Keeps the opening word, which also goes through AfterLine, from closing the section at once.
  bool justOpened = false;
  void AfterLine(const CountedString& line) {
    if (IsSectionWord(line) && open && !justOpened) open = false;
  }
};

void ScanLabelLines(RunState& state) {
  CountedString line;
  bool inBody = false;
  uint16_t bodyLine = 0;
  uint16_t caseCount = 0;
  state.ScriptFile.Reopen(*state.Host.Disk, state.ScriptPath);
  while (!state.ScriptFile.AtEnd()) {
    state.ScriptFile.ReadLine(line);
    ++bodyLine;
    if (UpperCase(line) == "BEGIN") inBody = true;
    // An empty line splits into no words and leaves slot 1 as the last line left it.
    SplitWords(state, line);
    CountedString first = UpperCase(state.ArgSlots[1]);
    if (first == "CASE") ++caseCount;
    // A CASEEND without its CASE leaves the count at 0.
    if (first == "CASEEND" && caseCount > 0) --caseCount;
    // A colon inside a CASE block, at whatever nesting, does not make a label.
    if (!inBody || caseCount != 0) continue;
    CountedString cut = CutAtSemicolon(line);
    if (cut.Empty() || !HasColonOutsideQuotes(cut)) continue;
    CountedString name;
    for (int i = 0; i < cut.Length() && cut[i] != ':'; ++i) name.Append(cut[i]);
    name = StripBlanks(UpperCase(name));
    if (!FindLabel(state, name)) {
      run::ReportError(state, run::kUndefinedLabel, bodyLine);
      run::EndAtScriptError();
    }
    // Counted from the top of the file, as RunScript counts LineNumber: a label on the 12th line
    // gets 12. If a label stands twice in the body, the later line wins.
    state.Labels.Values[state.FoundLabel] = bodyLine;
  }
}

}  // namespace

// ScanLine is not set to 0 here, so ResetTables must have run just before.
void DeclarationPass(RunState& state) {
  Section var;
  CountedString line;
  state.ScriptFile.Reopen(*state.Host.Disk, state.ScriptPath);
  while (!state.ScriptFile.AtEnd()) {
    state.ScriptFile.ReadLine(line);
    ++state.ScanLine;
    if (line == "VAR") var.open = var.justOpened = true;
    CountedString upper = UpperCase(line);
    // Closes even a section without entries, which AfterLine would leave open because justOpened
    // is still set.
    if (upper == "BEGIN" || upper == "LABEL") var.open = var.justOpened = false;
    if (var.open && !IsSectionWord(line) && state.StringVarCount <= 49 && !line.Empty()) {
      var.justOpened = false;
      DeclarationLine(state, line);
    }
    var.AfterLine(line);
  }
}

void LabelPass(RunState& state) {
  Section label;
  CountedString line;
  state.ScanLine = 0;
  state.ScriptFile.Reopen(*state.Host.Disk, state.ScriptPath);
  while (!state.ScriptFile.AtEnd()) {
    state.ScriptFile.ReadLine(line);
    ++state.ScanLine;
    if (line == "LABEL") label.open = label.justOpened = true;
    if (label.open && !IsSectionWord(line) && state.LabelCount <= 49 && !line.Empty()) {
      LabelLine(state, line);
      label.justOpened = false;
    }
    label.AfterLine(line);
  }
  // Has to follow the loop above: a body label not yet in the table would end the program.
  ScanLabelLines(state);
}

}  // namespace kolu::engine
