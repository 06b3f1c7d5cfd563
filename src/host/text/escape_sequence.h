// The escape sequences the DOS console understands: ESC "[", parameters, a final letter.
#pragma once

#include <cstddef>
#include <string_view>

namespace kolu::host {

/// True if an escape sequence starts at `at`.
inline bool IsEscapeSequence(std::string_view bytes, size_t at) {
  return at + 1 < bytes.size() && bytes[at] == '\x1b' && bytes[at + 1] == '[';
}

/// The position of the final letter of the escape sequence starting at `at`, or the text's length
/// when the text ends before a letter.
inline size_t EscapeSequenceEnd(std::string_view bytes, size_t at) {
  size_t end = at + 2;
  while (end < bytes.size() && !((bytes[end] >= 'A' && bytes[end] <= 'Z') || (bytes[end] >= 'a' && bytes[end] <= 'z')))
    ++end;
  return end;
}

}  // namespace kolu::host
