/*
 * Builds each result as a new text and leaves the arguments unchanged.
 */
#include "language/text_helpers.h"

#include <cstdio>

namespace kolu::language {

CountedString WordToText(uint16_t n) {
  char digits[8];
  int length = std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(n));
  return CountedString(std::string_view(digits, length));
}

CountedString IntToText(int16_t n) {
  // The longest text, "-32768", takes six characters and a closing zero, which fits the eight
  // bytes.
  char digits[8];
  int length = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(n));
  return CountedString(std::string_view(digits, length));
}

CountedString StripBlanks(const CountedString& s) {
  CountedString result;
  for (int i = 0; i < s.Length(); ++i)
    if (!IsBlank(s[i])) result.Append(s[i]);
  return result;
}

bool StartsWith(const CountedString& s, const CountedString& prefix) {
  return s.Length() >= prefix.Length() && s.View().substr(0, prefix.Length()) == prefix.View();
}

CountedString PadRight(const CountedString& s, uint8_t width) {
  CountedString result = s;
  // width can be as large as 255, so the second limit ends the loop first for short texts: an
  // empty one padded to 200 gets 80 blanks.
  for (int added = 0; result.Length() < width && added < 80; ++added) result.Append(' ');
  return result;
}

CountedString AfterPrefix(const CountedString& s, const CountedString& prefix) {
  // Equal lengths also leave nothing. The check keeps the start position passed to substr inside
  // the text.
  if (prefix.Length() >= s.Length()) return CountedString();
  return CountedString(s.View().substr(prefix.Length()));
}

CountedString UpperCase(const CountedString& s) {
  CountedString result = s;
  for (int i = 0; i < result.Length(); ++i)
    if (result[i] >= 0x61 && result[i] <= 0x7A) result.SetAt(i, result[i] - 0x20);
  return result;
}

}  // namespace kolu::language
