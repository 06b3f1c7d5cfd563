// The statement handlers, one per keyword of the statement table and of the value statements.
// Statements get the current line; value statements deliver the value of an assignment.
#pragma once

#include <cstdint>

#include "run/run_state.h"

namespace kolu::statements {

// Screen statements (screen.cc).
void PrintStatement(RunState& state, const CountedString& line);
void BoxStatement(RunState& state, const CountedString& line);
void ClsStatement(RunState& state);
void LocateStatement(RunState& state, const CountedString& line);
void PutsStatement(RunState& state, const CountedString& line);
void ColorStatement(RunState& state, const CountedString& line);

// File and program statements (file.cc).
void CopyStatement(RunState& state, const CountedString& line);
void DeleteStatement(RunState& state, const CountedString& line);
void MkdirStatement(RunState& state, const CountedString& line);
void RmdirStatement(RunState& state, const CountedString& line);
void ExecStatement(RunState& state, const CountedString& line);
void HaltStatement(RunState& state);

// Text-file statements (textfile.cc).
void ExchangeStatement(RunState& state, const CountedString& line);
void AppendStatement(RunState& state, const CountedString& line);
CountedString GetStringStatement(RunState& state, const CountedString& rightPart);

// Value statements (value.cc).
void IncStatement(RunState& state, const CountedString& line);
void DecStatement(RunState& state, const CountedString& line);
void PauseStatement(RunState& state, const CountedString& line);
CountedString EnvStatement(RunState& state, const CountedString& rightPart);
CountedString CutStatement(RunState& state, const CountedString& rightPart);
uint16_t LengthStatement(RunState& state, const CountedString& line);
uint16_t GetDosLineStatement(RunState& state);

// Interactive statements (interactive.cc, fileselect.cc, dirselect.cc).
CountedString InputStatement(RunState& state, const CountedString& rightPart);
CountedString SelectStatement(RunState& state, const CountedString& rightPart);
CountedString FileSelectStatement(RunState& state, const CountedString& rightPart);
CountedString DirSelectStatement(RunState& state, const CountedString& rightPart);

}  // namespace kolu::statements
