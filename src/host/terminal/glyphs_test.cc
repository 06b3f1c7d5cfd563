/*
 * Checks the glyph tables and the screen-to-text conversion against literal UTF-8. The first two
 * tests feed codes straight to the lookup functions; the last draws on a real TextScreen and
 * compares the whole text, so cell pairing, hidden cells and trimming are tested together.
 */
#include "host/terminal/glyphs.h"

#include <gtest/gtest.h>

#include <string>

namespace kolu::host {
namespace {

using console::TextScreen;
using language::CountedString;

std::string Glyphs(uint8_t from, uint8_t to, char32_t (*glyph)(uint8_t)) {
  std::string text;
  // The counter is an int because a uint8_t could not pass FFh, and a range ending there would
  // never stop.
  for (int code = from; code <= to; ++code) text += Utf8(glyph(static_cast<uint8_t>(code)));
  return text;
}

TEST(SingleByteGlyph, ThePc98CharacterSet) {
  // 00h-1Bh are the 28 blanks; the arrows sit at 1Ch-1Fh.
  EXPECT_EQ(Glyphs(0x00, 0x1F, SingleByteGlyph), std::string(28, ' ') + "→←↑↓");
  EXPECT_EQ(Glyphs(0x5B, 0x5F, SingleByteGlyph), "[\\]^_");
  EXPECT_EQ(Glyphs(0x7E, 0x7F, SingleByteGlyph), "~ ");
  EXPECT_EQ(Glyphs(0x80, 0x9F, SingleByteGlyph), "▁▂▃▄▅▆▇█▏▎▍▌▋▊▉┼┴┬┤├▔─│▕┌┐└┘╭╮╰╯");
  EXPECT_EQ(Glyphs(0xA0, 0xA3, SingleByteGlyph), " ｡｢｣");
  EXPECT_EQ(Glyphs(0xDD, 0xDF, SingleByteGlyph), "ﾝﾞﾟ");
  EXPECT_EQ(Glyphs(0xE0, 0xFF, SingleByteGlyph), "═╞╪╡◢◣◥◤♠♥♦♣●○╱╲╳円年月日時分秒    \\   ");
  // On a terminal every single-byte code stays one column wide.
  EXPECT_EQ(Glyphs(0xF0, 0xF7, SingleByteTerminalGlyph), "╳¥      ");
}

// Half width follows from the row, not from finding a character: 2B21h has none, yet gives a
// narrow blank, while 222Fh gives the wide U+3000.
TEST(JisGlyph, DoubleByteCells) {
  const struct {
    uint8_t J1, J2;
    std::string Text;
    bool HalfWidth;
  } rows[] = {
      {0x24, 0x22, "あ", false}, {0x30, 0x21, "亜", false}, {0x21, 0x21, "　", false},
      {0x2D, 0x21, "①", false},                                                       // NEC row 13
      {0x7C, 0x71, "ⅰ", false},                                                       // NEC-selected IBM extension
      {0x29, 0x41, "A", true},   {0x2A, 0x21, "｡", true},   {0x2B, 0x24, "─", true},  // NEC rows 9-11
      {0x2B, 0x21, " ", true},   {0x22, 0x2F, "　", false},                           // a position without a character
      {0x7F, 0x21, "　", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Text);
    DoubleByteGlyph glyph = JisGlyph(row.J1, row.J2);
    EXPECT_EQ(Utf8(glyph.Char), row.Text);
    EXPECT_EQ(glyph.HalfWidth, row.HalfWidth);
  }
}

TEST(ScreenText, WhatAPersonSees) {
  TextScreen screen;
  screen.DosWrite("\x1b[2J");
  screen.DrawFrame(0, 0, 2, 3, 7);
  // The literal is split because a hex escape takes every hex digit after it, so the b would join
  // \xa0. It lands in column 3, over the frame's right side.
  screen.PutText(1, 1,
                 CountedString("\x82\xa0"
                               "b"),
                 2);  // あ over two cells, then b
  screen.PutText(10, 1, CountedString("hidden"), 7);
  // Clears the visible bit of row 1, columns 10-15, the six cells of the word; the characters stay
  // in the plane.
  for (int x = 10; x < 16; ++x) screen.Attrs[80 + x] &= 0xFE;
  // 8560h is JIS 2941h, a half-width A, so the next cell shows its own byte 60h, a backquote;
  // 8561h gives B and then a.
  screen.PutText(20, 1, CountedString("\x85\x60\x85\x61"), 7);  // row 9: half-width; the trail bytes show
  screen.PutText(79, 2,
                 CountedString("\x88\xea"
                               "z"),
                 7);  // cannot show at the right edge
  const std::string text = ScreenText(screen);
  // Columns 4-19 make the 16 blanks, hidden word included. The split character leaves row 2 ending
  // at the frame and blanks column 0 of row 3, before the z. Four lines and 21 empty ones make 25.
  const std::string want = std::string("╭──╮\n") + "│あb" + std::string(16, ' ') + "A`Ba\n" +
                           "╰──╯\n"
                           " z\n" +
                           std::string(21, '\n');
  EXPECT_EQ(text, want);
}

}  // namespace
}  // namespace kolu::host
