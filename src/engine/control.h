// The control statements: FOR loops, GOTO, IF and CASE blocks, and the rules of their block ends.
#pragma once

#include "run/run_state.h"

namespace kolu::engine {

// FOR variable = start TO|DOWNTO limit
/// Reopens the script file and reads `lines` lines, so that the statement loop goes on after
/// them; `LineNumber` becomes `lines`. A jump to line 0 reads on to the end of the file.
void JumpToLine(RunState& state, uint16_t lines);

void ForStatement(RunState& state, const CountedString& line);
void ForEndRule(RunState& state);
// GOTO label
void GotoStatement(RunState& state, const CountedString& line);

// IF left operator right THEN
void IfStatement(RunState& state, const CountedString& line);
void ConditionError(RunState& state);
void EndIfRule(RunState& state);
void EndElseRule(RunState& state);
// CASE name
void CaseStatement(RunState& state, const CountedString& line);
void CaseBranchCheck(RunState& state, const CountedString& line);
void CaseEndRule(RunState& state);

}  // namespace kolu::engine
