// The PC-98 glyphs of the text screen's cells in Unicode, and the cells as a person sees them:
// which cells show a character, which are the right halves of double-byte characters, and
// which are hidden. Widths come from the cells, never from a terminal's width table.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "run/screen_planes.h"

namespace kolu::host {

/// The character of a single-byte code in the PC-98 character set (00h and unassigned codes
/// are blanks).
char32_t SingleByteGlyph(uint8_t code);
/// The same for a terminal cell: always one column wide (F1h-F7h get narrow stand-ins).
char32_t SingleByteTerminalGlyph(uint8_t code);

struct DoubleByteGlyph {
  char32_t Char;
  /// NEC rows 9-11 are half-width: one cell, and the cell after it shows its own content.
  bool HalfWidth;
};
/// The character of the JIS code j1 j2; a code without a character gives U+3000.
DoubleByteGlyph JisGlyph(uint8_t j1, uint8_t j2);

/// True when every terminal draws the character two columns wide (East Asian wide and
/// full-width characters); others of the double-byte set are padded to two columns.
bool IsSurelyWide(char32_t c);

std::string Utf8(char32_t c);

enum class CellShape : uint8_t {
  kSingle,     // one column
  kWideLeft,   // a double-byte character over this cell and the next
  kWideRight,  // the right half of the character in the cell before
};

struct ShownCell {
  char32_t Glyph = U' ';
  CellShape Shape = CellShape::kSingle;
  /// The attribute byte; 0 for a cell whose visible bit is clear (shown as a plain blank).
  uint8_t Attr = 0;
  bool operator==(const ShownCell&) const = default;
};

using ShownScreen = std::array<std::array<ShownCell, console::kScreenColumns>, console::kScreenRows>;

/// The 80x25 cells as shown. A double-byte character in column 79 cannot show both halves on
/// its row: that cell and the one after it (column 0 of the next row) show blanks.
/// `forTerminal` picks the one-column terminal stand-ins of the single-byte set.
ShownScreen ShowCells(const console::TextScreen& screen, bool forTerminal);

/// The visible screen as text: 25 lines of UTF-8, trailing blanks removed.
std::string ScreenText(const console::TextScreen& screen);

}  // namespace kolu::host
