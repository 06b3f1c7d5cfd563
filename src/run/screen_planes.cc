#include "run/screen_planes.h"

#include "host/text/charset.h"
#include "host/text/escape_sequence.h"

namespace kolu::console {
namespace {

constexpr uint16_t kBlankCell = 0x0020;

// Colour number times 32 within a byte: only the colour's low three bits count.
uint8_t ColorBits(uint8_t color) { return static_cast<uint8_t>(color << 5); }

// Cells whose byte offset lies outside the 2000h-byte planes are not held: writes to them are
// dropped.
bool Held(uint16_t offset) { return offset < kPlaneBytes; }

}  // namespace

uint16_t SjisToJis(uint8_t lead, uint8_t trail) {
  int first = lead <= 0x9F ? 2 * (lead - 0x70) : 2 * (lead - 0xB0);
  if (trail < 0x9F) --first;
  int second = trail < 0x80 ? trail - 0x1F : trail < 0x9F ? trail - 0x20 : trail - 0x7E;
  return static_cast<uint16_t>(((first & 0xFF) << 8 | (second & 0xFF)) & 0x7F7F);
}

TextScreen::TextScreen() {
  Chars.fill(kBlankCell);
  Attrs.fill(kDosAttribute);
}

void TextScreen::PutText(uint16_t x, uint16_t y, const CountedString& text, uint8_t color) {
  const CountedString copy = text;
  const uint8_t attr = ColorBits(color) | kAttrVisible;
  uint16_t offset = CellOffset(x, y);
  for (int i = 0; i < copy.Length(); ++i, offset = static_cast<uint16_t>(offset + 2)) {
    if (!Held(offset)) continue;
    const uint8_t b = copy[i];
    uint16_t word = b;
    // A lead byte without its partner (the last byte of the text) stays a single-byte code.
    if (host::IsSjisLead(b) && i + 1 < copy.Length()) {
      word = CellWordOfJis(SjisToJis(b, copy[i + 1]));
    }
    const int cell = offset / 2;
    Chars[cell] = word;
    Attrs[cell] = static_cast<uint16_t>((Attrs[cell] & 0xFF00) | attr | (Attrs[cell] & 0x0F));
  }
}

void TextScreen::DrawFrame(uint16_t x, uint16_t y, uint16_t h, uint16_t w, uint8_t color) {
  // No caller passes a zero height or width; such a frame would have no far side, so nothing
  // is drawn.
  if (h == 0 || w == 0) return;
  const uint8_t attr = ColorBits(color) | kAttrVisible;
  const bool lines = color != 0;
  auto put = [&](uint16_t offset, uint8_t code, int cellAttr) {
    if (!Held(offset)) return;
    Chars[offset / 2] = code;
    if (cellAttr >= 0) Attrs[offset / 2] = static_cast<uint16_t>((Attrs[offset / 2] & 0xFF00) | cellAttr);
  };
  for (uint32_t k = 0; k <= h; ++k) {
    const bool edge = k == 0 || k == h;
    const uint8_t left = !lines ? 0 : k == 0 ? 0x9C : k == h ? 0x9E : 0x96;
    const uint8_t right = !lines ? 0 : edge ? static_cast<uint8_t>(left + 1) : left;
    const uint8_t inner = lines && edge ? 0x95 : 0;
    const uint16_t start = CellOffset(x, static_cast<uint16_t>(y + k));
    // The cell left of each row is blanked so that no double-byte character there covers the
    // frame with its right half. In a frame 79 wide that cell is the right side of the row
    // above, which must stay.
    const bool ownRightSide = k > 0 && w == kScreenColumns - 1;
    if (!ownRightSide) put(static_cast<uint16_t>(start - 2), 0, -1);
    put(start, left, attr);
    for (uint32_t i = 1; i < w; ++i) put(static_cast<uint16_t>(start + 2 * i), inner, edge ? attr : kDosAttribute);
    put(static_cast<uint16_t>(start + 2 * w), right, attr);
  }
}

void TextScreen::HighlightBar(uint16_t x, uint16_t y, uint16_t w, uint8_t color) {
  // 2w + 1 attribute bytes from the cell's offset: the attribute bytes of w + 1 cells.
  const uint8_t attr = ColorBits(color) | kAttrVisible | kAttrReverse;
  const uint16_t bytes = static_cast<uint16_t>(2 * w + 1);
  const uint16_t start = CellOffset(x, y);
  for (uint32_t b = 0; b < bytes; b += 2) {
    const uint16_t offset = static_cast<uint16_t>(start + b);
    if (Held(offset)) Attrs[offset / 2] = static_cast<uint16_t>((Attrs[offset / 2] & 0xFF00) | attr);
  }
}

void TextScreen::ClearHighlight(uint16_t x, uint16_t y, uint16_t w) {
  // The byte count 2w is worked within 8 bits.
  const int bytes = static_cast<uint8_t>(2 * w) + 1;
  const uint16_t start = CellOffset(x, y);
  for (int b = 0; b < bytes; b += 2) {
    const uint16_t offset = static_cast<uint16_t>(start + b);
    if (Held(offset)) Attrs[offset / 2] &= 0xFFF1;
  }
}

void TextScreen::SetCursor(uint16_t x, uint16_t y) {
  CursorOffset = CellOffset(x, y);
  DosColumn = static_cast<uint8_t>(x);
  DosRow = static_cast<uint8_t>(y);
}

void TextScreen::DosWrite(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(bytes[i]);
    if (c == '\r') {
      DosColumn = 0;
    } else if (c == '\n') {
      DosLineFeed();
    } else if (c == 0x07) {
      ++Bells;
    } else if (c == 0x1B) {
      i = DosEscape(bytes, i);
    } else if (c < 0x20) {
      // Other control codes move nothing on this console.
    } else if (host::IsSjisLead(c) && i + 1 < bytes.size()) {
      // A double-byte character never straddles the right edge: it starts the next line.
      if (DosColumn >= kScreenColumns - 1) {
        DosColumn = 0;
        DosLineFeed();
      }
      const uint8_t trail = static_cast<uint8_t>(bytes[++i]);
      const uint16_t jis = SjisToJis(c, trail);
      const uint16_t offset = CellOffset(DosColumn, DosRow);
      if (Held(offset)) {
        Chars[offset / 2] = CellWordOfJis(jis);
        Attrs[offset / 2] = kDosAttribute;
      }
      ++DosColumn;
      DosPut(trail);
    } else {
      DosPut(c);
    }
  }
  CursorOffset = CellOffset(DosColumn, DosRow);
}

// Writes one cell at the DOS cursor and moves it on, to the next line past the right edge.
void TextScreen::DosPut(uint8_t code) {
  if (DosColumn >= kScreenColumns) {
    DosColumn = 0;
    DosLineFeed();
  }
  const uint16_t offset = CellOffset(DosColumn, DosRow);
  if (Held(offset)) {
    Chars[offset / 2] = code;
    Attrs[offset / 2] = kDosAttribute;
  }
  if (++DosColumn >= kScreenColumns) {
    DosColumn = 0;
    DosLineFeed();
  }
}

// The next row; at the bottom of the scrolling area, rows 0 to the bottom row move up by one.
void TextScreen::DosLineFeed() {
  const int bottom = DosBottomRow < kScreenRows ? DosBottomRow : kScreenRows - 1;
  if (DosRow < bottom) {
    ++DosRow;
    return;
  }
  for (int cell = 0; cell < bottom * kScreenColumns; ++cell) {
    Chars[cell] = Chars[cell + kScreenColumns];
    Attrs[cell] = Attrs[cell + kScreenColumns];
  }
  for (int cell = bottom * kScreenColumns; cell < (bottom + 1) * kScreenColumns; ++cell) {
    Chars[cell] = kBlankCell;
    Attrs[cell] = kDosAttribute;
  }
  DosRow = static_cast<uint8_t>(bottom);
}

void TextScreen::DosClearScreen() {
  for (int cell = 0; cell < kShownCells; ++cell) {
    Chars[cell] = kBlankCell;
    Attrs[cell] = kDosAttribute;
  }
  DosColumn = DosRow = 0;
}

// An escape sequence at `at`: ESC "[" parameters and a final letter. Only ESC "[2J" (erase the
// display and home the cursor) acts; the others are passed over. Returns the sequence's last
// position.
size_t TextScreen::DosEscape(std::string_view bytes, size_t at) {
  if (!host::IsEscapeSequence(bytes, at)) return at;
  const size_t end = host::EscapeSequenceEnd(bytes, at);
  if (end >= bytes.size()) return bytes.size() - 1;
  if (bytes[end] == 'J' && bytes.substr(at + 2, end - at - 2) == "2") DosClearScreen();
  return end;
}

}  // namespace kolu::console
