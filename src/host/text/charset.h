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
/// Shift-JIS text from a script or a disk as one line of UTF-8 that reaches the terminal only
/// as text: control bytes (below 20h, 7Fh) and bytes without a character become "%XX" escapes.
std::string SjisShown(std::string_view sjis, bool keepLayout = false);
/// UTF-8 text, such as a host name or a finished message, made safe the same way: control
/// characters (below 20h, 7Fh, 80h-9Fh) and bytes that are no UTF-8 become "%XX" escapes.
/// `keepLayout` (here and above) keeps line ends and tabs, for text of many lines.
std::string Utf8Shown(std::string_view utf8, bool keepLayout = false);
/// The text with its control bytes (below 20h, 7Fh) written as "\xNN", every other byte as it
/// stands: a name shown in a line kept in the form the disk tools and the disk sets write it.
std::string ControlsEscaped(std::string_view text);
/// Converts UTF-8 to Shift-JIS. Characters without a Shift-JIS form are dropped.
std::string Utf8ToSjis(std::string_view utf8);
/// Converts UTF-8 to Shift-JIS; nothing when a character has no Shift-JIS form or the UTF-8 is
/// broken.
std::optional<std::string> Utf8ToSjisWhole(std::string_view utf8);

}  // namespace kolu::host
