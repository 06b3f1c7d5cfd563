// String and number expressions, conditions, and the number rule by which all script numbers
// are read.
#pragma once

#include <cstdint>
#include <optional>

#include "run/run_state.h"

namespace kolu::language {

/// The number rule: spaces, an optional sign, "$" and hex digits or decimal digits, nothing
/// after; the low 16 bits of the number. Empty when the text does not convert.
std::optional<uint16_t> ReadNumber(const CountedString& text);
/// Joins STRING variables and quoted literals at every "+"; `FoundStringVar` is kept.
CountedString EvalString(RunState& state, const CountedString& text);
/// A WORD variable, a number, or a chain worked from left to right; `FoundWordVar` is kept.
/// An operand that is neither a number nor a WORD variable ends the program (`SyntaxError`).
uint16_t EvalNumber(RunState& state, const CountedString& text);
/// Fills `LeftPart` and `RightPart` and returns the operator, or empty text.
CountedString SplitCondition(RunState& state, const CountedString& text);

}  // namespace kolu::language
