// Shift-JIS (code page 932) <-> UTF-8 at the edges of the program.
#pragma once

#include <string>
#include <string_view>

namespace kolu::host {

/// Converts Shift-JIS bytes to UTF-8. Bytes that have no character become U+FFFD.
std::string SjisToUtf8(std::string_view sjis);
/// Converts UTF-8 to Shift-JIS. Characters without a Shift-JIS form are dropped.
std::string Utf8ToSjis(std::string_view utf8);

}  // namespace kolu::host
