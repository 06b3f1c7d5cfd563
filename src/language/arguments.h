// The text of a statement's argument, by the three rules the statements use, and the check of
// an argument list's length. The STRING variable an argument names is looked up upper-cased
// with its blanks kept; a concatenation is any "+" outside quotes.
#pragma once

#include "run/run_state.h"

namespace kolu::language {

/// Whether a STRING variable whose value is empty still gives the text (VariableFirstText).
enum class EmptyVariable { kTaken, kPassedOver };
/// Whether WORD and INT variables give their number as text (StrictText).
enum class NumberVariables { kRefused, kShown };

/// A concatenation, else the value of the STRING variable named, else the quoted text (empty
/// without quotes). ENV, LENGTH and FILESELECT read their text so.
CountedString ConcatenationFirstText(RunState& state, const CountedString& argument);
/// The value of the STRING variable named, else a concatenation, else the quoted text (empty
/// without quotes). CUT, SELECT, DIRSELECT and the file and text-file statements read so; the
/// text-file statements pass over a variable whose value is empty.
CountedString VariableFirstText(RunState& state, const CountedString& argument,
                                EmptyVariable empty = EmptyVariable::kTaken);
/// A concatenation, else the value of the STRING variable named (for PRINT and PUTS also of a
/// WORD or INT variable, in decimal), else the text of a literal holding exactly two quotes;
/// anything else ends the program with a syntax error. PRINT, PUTS and INPUT read so.
CountedString StrictText(RunState& state, const CountedString& argument,
                         NumberVariables numbers = NumberVariables::kRefused);

/// Splits the argument list in the line's parentheses into `ArgSlots`; anything but `count`
/// arguments ends the program with a syntax error.
void TakeArguments(RunState& state, const CountedString& line, int count);
/// As TakeArguments, for a list of `low` to `high` arguments; returns the count.
int TakeArguments(RunState& state, const CountedString& line, int low, int high);

}  // namespace kolu::language
