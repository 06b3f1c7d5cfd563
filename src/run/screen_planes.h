// The PC-9801 text screen: the character and attribute planes of text VRAM, the hardware cursor
// and the MS-DOS console's work bytes, part of the run state. Every screen operation writes only
// these; a renderer shows the first 80x25 cells on the terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "run/counted_string.h"

namespace kolu::console {

using language::CountedString;

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kShownCells = kScreenColumns * kScreenRows;
/// Each plane is 2000h bytes: 4096 cells, of which the first 2000 are shown.
inline constexpr int kPlaneCells = 4096;
inline constexpr int kPlaneBytes = kPlaneCells * 2;

// Attribute bits.
inline constexpr uint8_t kAttrVisible = 0x01;
inline constexpr uint8_t kAttrBlink = 0x02;
inline constexpr uint8_t kAttrReverse = 0x04;
inline constexpr uint8_t kAttrUnderline = 0x08;
/// White and visible: what the DOS console writes and blanks with.
inline constexpr uint8_t kDosAttribute = 0xE1;

/// The JIS X 0208 code of a Shift-JIS pair: high byte the row byte, low byte the cell byte.
uint16_t SjisToJis(uint8_t lead, uint8_t trail);
/// The character-plane word of a double-byte character from its JIS code: the cell byte high,
/// the row byte less 20h low, as the text memory holds it.
inline uint16_t CellWordOfJis(uint16_t jis) {
  return static_cast<uint16_t>((jis & 0xFF) << 8 | static_cast<uint8_t>((jis >> 8) - 0x20));
}
/// The JIS code (row byte high, cell byte low) of a double-byte character-plane word.
inline uint16_t JisOfCellWord(uint16_t word) {
  return static_cast<uint16_t>(((word & 0xFF) + 0x20) << 8 | (word >> 8));
}
/// The byte offset of cell (x, y) in either plane, worked in 16 bits.
inline uint16_t CellOffset(uint16_t x, uint16_t y) { return static_cast<uint16_t>(y * 160 + x * 2); }

struct TextScreen {
  TextScreen();

  /// Character plane: one little-endian word per cell (double-byte cells in JIS form).
  std::array<uint16_t, kPlaneCells> Chars;
  /// Attribute plane: the attribute in the low byte of each cell's word.
  std::array<uint16_t, kPlaneCells> Attrs;

  /// The hardware cursor: the byte offset of its cell, and whether it is shown.
  uint16_t CursorOffset = 0;
  bool CursorShown = true;

  /// The DOS console's work bytes: its column (0060:011C), its row (0060:0110) and the bottom
  /// row of its scrolling area (0060:0112).
  uint8_t DosColumn = 0;
  uint8_t DosRow = 0;
  uint8_t DosBottomRow = 24;

  /// Bells rung through the DOS console (07h), counted so that a renderer can sound each.
  uint32_t Bells = 0;

  /// Writes the text into consecutive cells from (x, y), one cell per byte, in `color`; the
  /// cells keep their blink, reverse and underline bits.
  void PutText(uint16_t x, uint16_t y, const CountedString& text, uint8_t color);
  /// A rounded frame with corners (x, y), (x + w, y), (x, y + h), (x + w, y + h), inside blanked.
  void DrawFrame(uint16_t x, uint16_t y, uint16_t h, uint16_t w, uint8_t color);
  /// Cells x .. x + w of row y become visible, reverse, in `color`.
  void HighlightBar(uint16_t x, uint16_t y, uint16_t w, uint8_t color);
  /// Cells x .. x + w of row y lose blink, reverse and underline.
  void ClearHighlight(uint16_t x, uint16_t y, uint16_t w);
  void ShowCursor(bool on) { CursorShown = on; }
  /// Moves the hardware cursor and the DOS console position to (x, y).
  void SetCursor(uint16_t x, uint16_t y);

  /// DOS console output at the DOS cursor: text, Shift-JIS pairs, CR, LF, BEL, ESC "[2J".
  void DosWrite(std::string_view bytes);

  /// The cell words of (x, y) of the shown screen.
  uint16_t CharAt(int x, int y) const { return Chars[y * kScreenColumns + x]; }
  uint8_t AttrAt(int x, int y) const { return static_cast<uint8_t>(Attrs[y * kScreenColumns + x]); }

 private:
  void DosPut(uint8_t code);
  void DosLineFeed();
  void DosClearScreen();
  size_t DosEscape(std::string_view bytes, size_t at);
};

}  // namespace kolu::console
