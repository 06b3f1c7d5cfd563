// Shift-JIS (code page 932) <-> UTF-8 at the edges of the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kolu::host {

/// True for the first byte of a double-byte Shift-JIS character: 81h-9Fh and E0h-FCh.
inline bool IsSjisLead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

/// Converts Shift-JIS bytes to UTF-8. Bytes that have no character become U+FFFD.
std::string SjisToUtf8(std::string_view sjis);
/// Converts UTF-8 to Shift-JIS. Characters without a Shift-JIS form are dropped.
std::string Utf8ToSjis(std::string_view utf8);
/// Converts UTF-8 to Shift-JIS; nothing when a character has no Shift-JIS form or the UTF-8 is
/// broken.
std::optional<std::string> Utf8ToSjisWhole(std::string_view utf8);

}  // namespace kolu::host
