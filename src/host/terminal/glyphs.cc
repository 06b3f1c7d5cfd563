/*
 * Turns the cells of a text screen into Unicode glyphs, each with a shape and an attribute, for a
 * terminal or for plain UTF-8 text. ShowCells walks the cells in order: a word with a zero high
 * byte goes to the single-byte tables, any other to JisGlyph, which looks most characters up in a
 * table built on first use through CP932. ScreenText makes the same walk without the terminal's
 * substitutions and joins the glyphs into lines. Apart from that table nothing is kept between
 * calls.
 */
#include "host/terminal/glyphs.h"

#include <vector>

#include "host/text/charset.h"

namespace kolu::host {
namespace {

using console::kScreenColumns;
using console::kScreenRows;

// The line graphics and signs of 80h-9Fh.
constexpr char32_t kGraphics80[32] = {
    0x2581, 0x2582, 0x2583, 0x2584, 0x2585, 0x2586, 0x2587, 0x2588,  // 80
    0x258F, 0x258E, 0x258D, 0x258C, 0x258B, 0x258A, 0x2589, 0x253C,  // 88
    0x2534, 0x252C, 0x2524, 0x251C, 0x2594, 0x2500, 0x2502, 0x2595,  // 90
    0x250C, 0x2510, 0x2514, 0x2518, 0x256D, 0x256E, 0x2570, 0x256F,  // 98
};

// E0h-FFh.
constexpr char32_t kGraphicsE0[32] = {
    0x2550, 0x255E, 0x256A, 0x2561, 0x25E2, 0x25E3, 0x25E5, 0x25E4,  // E0
    0x2660, 0x2665, 0x2666, 0x2663, 0x25CF, 0x25CB, 0x2571, 0x2572,  // E8
    0x2573, 0x5186, 0x5E74, 0x6708, 0x65E5, 0x6642, 0x5206, 0x79D2,  // F0
    U' ',   U' ',   U' ',   U' ',   U'\\',  U' ',   U' ',   U' ',    // F8
};

// Accepts exactly one character of one to three bytes; empty text, several characters or a
// four-byte sequence give 0, which JisTable takes as no character.
char32_t DecodeUtf8(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  if (s.size() == 1 && p[0] < 0x80) return p[0];
  if (s.size() == 2 && (p[0] >> 5) == 6) return (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
  if (s.size() == 3 && (p[0] >> 4) == 14) return (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
  return 0;
}

// The ideographic space: a blank that is itself two columns wide, so an unmapped code still fills
// both its cells.
constexpr char32_t kNoCharacter = 0x3000;

// The characters of JIS rows 21h-7Eh and cells 21h-7Eh, decoded once through CP932.
const std::vector<char32_t>& JisTable() {
  static const std::vector<char32_t> table = [] {
    std::vector<char32_t> t(94 * 94, kNoCharacter);
    for (int j1 = 0x21; j1 <= 0x7E; ++j1) {
      for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
        // Two JIS rows share one lead byte, and from row 5Fh on the lead skips A0h-DFh, the
        // single-byte katakana. JIS 306Ch gives 31h >> 1 = 18h, plus 70h = 88h; the row is even,
        // so the trail is 6Ch + 7Eh = EAh. In odd rows the extra 1 from 60h on steps over 7Fh.
        const int s1 = ((j1 + 1) >> 1) + (j1 < 0x5F ? 0x70 : 0xB0);
        const int s2 = (j1 & 1) ? j2 + 0x1F + (j2 >= 0x60 ? 1 : 0) : j2 + 0x7E;
        const char pair[2] = {static_cast<char>(s1), static_cast<char>(s2)};
        const char32_t c = DecodeUtf8(SjisToUtf8(std::string_view(pair, 2)));
        if (c != 0 && c != 0xFFFD) t[(j1 - 0x21) * 94 + (j2 - 0x21)] = c;
      }
    }
    return t;
  }();
  return table;
}

}  // namespace

char32_t SingleByteGlyph(uint8_t code) {
  if (code >= 0x20 && code <= 0x7E) return code;
  if (code >= 0x1C && code <= 0x1F) return U"→←↑↓"[code - 0x1C];
  if (code >= 0x80 && code <= 0x9F) return kGraphics80[code - 0x80];
  // The half-width katakana lie in the same order in Unicode: B2h becomes FF72h.
  if (code >= 0xA1 && code <= 0xDF) return 0xFF61 + (code - 0xA1);
  if (code >= 0xE0) return kGraphicsE0[code - 0xE0];
  return U' ';
}

char32_t SingleByteTerminalGlyph(uint8_t code) {
  // 円年月日時分秒 are one cell on the PC-98 but two columns in every Unicode font.
  if (code == 0xF1) return 0x00A5;
  if (code >= 0xF2 && code <= 0xF7) return U' ';
  return SingleByteGlyph(code);
}

DoubleByteGlyph JisGlyph(uint8_t j1, uint8_t j2) {
  const bool inCell = j2 >= 0x21 && j2 <= 0x7E;
  // NEC rows 9-11: half-width ASCII, katakana and box drawing.
  if (j1 == 0x29) return {inCell ? static_cast<char32_t>(j2) : U' ', true};
  // Only 21h-5Fh have katakana, ending at FF9Fh; the rest of the row is blank but still
  // half-width.
  if (j1 == 0x2A) return {inCell && j2 - 0x21 <= 0x3E ? 0xFF61 + (j2 - 0x21) : U' ', true};
  if (j1 == 0x2B) return {j2 >= 0x24 && j2 <= 0x7E ? 0x2500 + (j2 - 0x24) : U' ', true};
  // Keeps the table index below within its 94 x 94 entries.
  if (j1 < 0x21 || j1 > 0x7E || !inCell) return {kNoCharacter, false};
  return {JisTable()[(j1 - 0x21) * 94 + (j2 - 0x21)], false};
}

// Characters whose width depends on the terminal, such as Greek letters and circled numbers, give
// false.
bool IsSurelyWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
}

std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

ShownScreen ShowCells(const console::TextScreen& screen, bool forTerminal) {
  ShownScreen out;
  // What the cell after a double-byte character shows: its right half, or a blank when the
  // character itself cannot be shown (hidden, or split over two rows).
  enum class After { kNothing, kRightHalf, kBlank } after = After::kNothing;
  for (int cell = 0; cell < console::kShownCells; ++cell) {
    const int row = cell / kScreenColumns, col = cell % kScreenColumns;
    const uint16_t word = screen.Chars[cell];
    const uint8_t attr = static_cast<uint8_t>(screen.Attrs[cell]);
    const bool visible = (attr & console::kAttrVisible) != 0;
    const uint8_t shownAttr = visible ? attr : 0;
    ShownCell& shown = out[row][col];
    const After previous = after;
    after = After::kNothing;
    // The right half takes the left cell's attribute, not its own, so that both columns look
    // alike; its own word is not decoded.
    if (previous == After::kRightHalf && col > 0) {
      shown = {U' ', CellShape::kWideRight, out[row][col - 1].Attr};
      continue;
    }
    if (previous != After::kNothing) {
      shown = {U' ', CellShape::kSingle, shownAttr};
      continue;
    }
    if ((word >> 8) == 0) {
      const uint8_t code = static_cast<uint8_t>(word);
      shown = {visible ? (forTerminal ? SingleByteTerminalGlyph(code) : SingleByteGlyph(code)) : U' ',
               CellShape::kSingle, shownAttr};
      continue;
    }
    const uint16_t jis = console::JisOfCellWord(word);
    const DoubleByteGlyph glyph = JisGlyph(static_cast<uint8_t>(jis >> 8), static_cast<uint8_t>(jis));
    // A half-width glyph fills one cell and leaves `after` at kNothing, so the next cell is
    // decoded on its own.
    if (glyph.HalfWidth) {
      shown = {visible ? glyph.Char : U' ', CellShape::kSingle, shownAttr};
      continue;
    }
    // With `after` at kBlank the trail cell is not read as a new character, even when it is column
    // 0 of the next row.
    if (!visible || col == kScreenColumns - 1) {
      shown = {U' ', CellShape::kSingle, shownAttr};
      after = After::kBlank;
      continue;
    }
    shown = {glyph.Char, CellShape::kWideLeft, attr};
    after = After::kRightHalf;
  }
  return out;
}

std::string ScreenText(const console::TextScreen& screen) {
  const ShownScreen shown = ShowCells(screen, false);
  std::string text;
  for (int row = 0; row < kScreenRows; ++row) {
    std::string line;
    for (const ShownCell& cell : shown[row])
      if (cell.Shape != CellShape::kWideRight) line += Utf8(cell.Glyph);
    // On a blank row the search gives npos, and npos + 1 is 0, so the whole line is erased and
    // only its line end remains.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace kolu::host
