// A screen dump (the raw planes that KOLU_VRAM and --screens write) as an HTML page: the 80x25
// cells with their PC-98 glyphs, colours, reverse video, underline, blink and secret cells.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/text_screen.h"

namespace kolu::tools {

/// Exactly 8192 bytes of character plane and 8192 of attribute plane.
inline constexpr size_t kVramDumpBytes = 2 * console::kPlaneBytes;

/// The planes of a dump; empty when `bytes` is not of a dump's size.
std::optional<console::TextScreen> ScreenFromVram(std::string_view bytes);
/// The page for the screen; `title` names it (HTML-escaped here).
std::string ScreenHtml(const console::TextScreen& screen, std::string_view title);

/// kolu --render DUMP: the page on standard output. Returns the exit code.
int RenderMode(const std::string& path);

}  // namespace kolu::tools
