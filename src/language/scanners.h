// Statement text scanning: section words, words, argument lists, sides of a colon or an equals
// sign, text in parentheses and in quotes. Byte by byte; no scanner knows Shift-JIS.
#pragma once

#include "run/run_state.h"

namespace kolu::language {

bool IsSectionWord(const CountedString& s);
/// The first word of the line, upper-cased, ending before "(", a space or CR.
CountedString LeadingWord(const CountedString& line);
bool HasAssignment(const CountedString& line);
bool HasConcatenation(const CountedString& text);
/// Splits at commas outside quotes into `ArgSlots` 1..n; returns n (0 for empty text).
int SplitArgs(RunState& state, const CountedString& text);
/// Splits at spaces outside quotes into `ArgSlots` 1..n; returns n (0 for empty text).
int SplitWords(RunState& state, const CountedString& line);
/// Names before the first colon into `LeftPart`, the rest (colons dropped) into `RightPart`.
void SplitAtColon(RunState& state, const CountedString& line);
/// Text before the first "=" outside quotes into `LeftPart`, everything after into `RightPart`.
void SplitAssignment(RunState& state, const CountedString& line);
/// The text between "(" and the next ")" outside quotes.
CountedString ParenText(const CountedString& line);
/// The text of every quoted stretch, without the quotes; the last byte is never taken.
CountedString QuotedText(const CountedString& text);
/// The text up to and including the first semicolon outside quotes; the whole text if none.
CountedString CutAtSemicolon(const CountedString& text);
/// True if the text holds a colon outside quotes (by the quote rule of `CutAtSemicolon`).
bool HasColonOutsideQuotes(const CountedString& text);
/// True if the text holds exactly two quotes.
bool IsQuotedLiteral(const CountedString& text);

}  // namespace kolu::language
