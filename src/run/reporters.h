// DOS string output and the one-line form of every script error: message, line number, ")".
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run_state.h"

namespace kolu::run {

/// Writes the text (up to its first "$") and CR LF through the DOS string output.
void WriteDosLine(RunState& state, std::string_view text);
/// Writes the text (up to its first "$") through the DOS string output, no line end.
void WriteDos(RunState& state, std::string_view text);
/// Writes `message` + the decimal `number` + ")" as one line.
void ReportError(RunState& state, std::string_view message, uint16_t number);
/// Writes `message` + the low 16 bits of `LineNumber` + ")" as one line.
void ReportAtLine(RunState& state, std::string_view message);
/// When the drive of a DOS path (its letter, else the current drive) has no folder, names the
/// drive in the run report and returns true.
bool NoteUnmappedDrive(RunState& state, std::string_view dosPath);
/// "構文エラーです(" + line + ")", then the end of the program.
[[noreturn]] void SyntaxError(RunState& state);
/// `what` + " が範囲外です(" + line + ")", then the end of the program.
[[noreturn]] void RangeError(RunState& state, std::string_view what);

}  // namespace kolu::run
