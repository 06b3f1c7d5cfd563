// Small text operations used throughout: number texts, blanks, prefixes, padding, upper case.
#pragma once

#include <cstdint>

#include "run/counted_string.h"

namespace kolu::language {

/// Decimal digits of an unsigned 16-bit number: "0" to "65535".
CountedString WordToText(uint16_t n);
/// Decimal digits of a signed 16-bit number, with "-" for negative values.
CountedString IntToText(int16_t n);
/// The text without spaces and tabs, inside quotes as well.
CountedString StripBlanks(const CountedString& s);
/// True if the first Length(prefix) bytes of `s` equal `prefix`; an empty prefix gives true.
bool StartsWith(const CountedString& s, const CountedString& prefix);
/// `s` followed by blanks up to `width`, but never more than 80 blanks.
CountedString PadRight(const CountedString& s, uint8_t width);
/// `s` without its first Length(prefix) bytes (which are not compared).
CountedString AfterPrefix(const CountedString& s, const CountedString& prefix);
/// Bytes 61h-7Ah lowered by 20h; every other byte unchanged, Shift-JIS second bytes included.
CountedString UpperCase(const CountedString& s);

inline bool IsBlank(int c) { return c == ' ' || c == '\t'; }

}  // namespace kolu::language
