#include "console/text_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/terminal/dos_consoles.h"
#include "host/text/charset.h"
#include "run/reporters.h"
#include "run/run_state.h"
#include "test/test_support.h"

namespace kolu::console {
namespace {

// The character words of cells x .. x + n - 1 of row y.
std::vector<uint16_t> Words(const TextScreen& screen, int x, int y, int n) {
  std::vector<uint16_t> words;
  for (int i = 0; i < n; ++i) words.push_back(screen.Chars[y * 80 + x + i]);
  return words;
}

std::vector<uint8_t> Attributes(const TextScreen& screen, int x, int y, int n) {
  std::vector<uint8_t> attrs;
  for (int i = 0; i < n; ++i) attrs.push_back(static_cast<uint8_t>(screen.Attrs[y * 80 + x + i]));
  return attrs;
}

// The shown screen's row as single-byte text ('.' for anything else).
std::string RowText(const TextScreen& screen, int y) {
  std::string text;
  for (int x = 0; x < 80; ++x) {
    uint16_t w = screen.CharAt(x, y);
    text += w >= 0x20 && w < 0x7F ? static_cast<char>(w) : '.';
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(SjisToJis, StandardConversion) {
  const struct {
    uint8_t Lead, Trail;
    uint16_t Jis;
  } rows[] = {
      {0x82, 0xA0, 0x2422}, {0x81, 0x40, 0x2121}, {0x88, 0x9F, 0x3021}, {0x9F, 0xFC, 0x5E7E},
      {0xE0, 0x40, 0x5F21}, {0xEA, 0xA4, 0x7426}, {0x83, 0x7E, 0x255F}, {0x83, 0x80, 0x2560},
      {0x87, 0x40, 0x2D21}, {0xFC, 0xFC, 0x187E},  // the last: masked with 7F7Fh
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << int(row.Lead) << " " << int(row.Trail));
    EXPECT_EQ(SjisToJis(row.Lead, row.Trail), row.Jis);
  }
}

TEST(IsSjisLead, Ranges) {
  std::string leads;
  for (int b = 0; b < 256; ++b) leads += host::IsSjisLead(static_cast<uint8_t>(b)) ? '1' : '0';
  EXPECT_EQ(leads, std::string(0x81, '0') + std::string(0x1F, '1') + std::string(0x40, '0') + std::string(0x1D, '1') +
                       std::string(3, '0'));
}

TEST(PutText, EmptyTextChangesNothing) {
  TextScreen screen, before;
  screen.PutText(3, 3, CountedString(""), 2);
  EXPECT_EQ(screen.Chars, before.Chars);
  EXPECT_EQ(screen.Attrs, before.Attrs);
}

TEST(PutText, RunsPastColumn79IntoTheNextRow) {
  TextScreen screen;
  screen.PutText(75, 3, CountedString("0123456789"), 7);
  EXPECT_EQ(RowText(screen, 3), std::string(75, ' ') + "01234");
  EXPECT_EQ(RowText(screen, 4), "56789");
}

TEST(PutText, ShiftJisPairBecomesJisCellAndTrailCell) {
  TextScreen screen;
  screen.PutText(10, 5, CountedString("\x82\xA0"), 6);
  EXPECT_EQ(Words(screen, 10, 5, 2), (std::vector<uint16_t>{0x2204, 0x00A0}));
  EXPECT_EQ(Attributes(screen, 10, 5, 2), (std::vector<uint8_t>{0xC1, 0xC1}));
}

TEST(PutText, EveryByteTakesItsTurnAndALoneLeadByteStaysOneCell) {
  TextScreen screen;
  // 81h 81h 41h: the trail 81h is itself a lead byte and pairs with the 41h after it; the last
  // byte 82h has no partner.
  screen.PutText(0, 0, CountedString("\x81\x81\x41\x82"), 7);
  EXPECT_EQ(Words(screen, 0, 0, 4), (std::vector<uint16_t>{0x6101, 0x2201, 0x0041, 0x0082}));
}

TEST(PutText, AttributeKeepsBlinkReverseUnderlineAndReplacesColour) {
  TextScreen screen;
  screen.Attrs[0] = 0x5F;           // colour 2, bit 4, underline, reverse, blink, visible
  screen.Attrs[1] = 0x00;           // hidden
  screen.Attrs[2] = 0xFF00 | 0x44;  // the high byte of an attribute word is left alone
  screen.PutText(0, 0, CountedString("abc"), 5);
  EXPECT_EQ(Attributes(screen, 0, 0, 3), (std::vector<uint8_t>{0xAF, 0xA1, 0xA5}));
  EXPECT_EQ(screen.Attrs[2] >> 8, 0xFF);
  screen.PutText(0, 1, CountedString("x"), 0xFF);  // only the colour's low three bits count
  EXPECT_EQ(screen.AttrAt(0, 1), 0xE1);
}

TEST(PutText, CellsPastThePlanesAreDropped) {
  TextScreen screen;
  TextScreen before;
  // Row 51 column 0 is cell 4080; column 16 of that row is cell 4096, the first one not held.
  screen.PutText(0, 51, CountedString(std::string(40, 'z')), 7);
  for (int cell = 4080; cell < 4096; ++cell) EXPECT_EQ(screen.Chars[cell], 'z') << cell;
  for (int cell = 0; cell < 4080; ++cell) ASSERT_EQ(screen.Chars[cell], before.Chars[cell]) << cell;
}

TEST(DrawFrame, RoundedBoxWithBlankedInside) {
  TextScreen screen;
  screen.PutText(9, 6, CountedString("XXXXXXXX"), 2);
  screen.DrawFrame(10, 5, 3, 4, 7);
  EXPECT_EQ(Words(screen, 9, 5, 6), (std::vector<uint16_t>{0, 0x9C, 0x95, 0x95, 0x95, 0x9D}));
  EXPECT_EQ(Words(screen, 9, 6, 7), (std::vector<uint16_t>{0, 0x96, 0, 0, 0, 0x96, 'X'}));
  EXPECT_EQ(Words(screen, 9, 7, 6), (std::vector<uint16_t>{0, 0x96, 0, 0, 0, 0x96}));
  EXPECT_EQ(Words(screen, 9, 8, 6), (std::vector<uint16_t>{0, 0x9E, 0x95, 0x95, 0x95, 0x9F}));
  // The cell left of the frame keeps its attribute; the frame and its inside are white.
  EXPECT_EQ(Attributes(screen, 9, 6, 7), (std::vector<uint8_t>{0x41, 0xE1, 0xE1, 0xE1, 0xE1, 0xE1, 0x41}));
  EXPECT_EQ(Words(screen, 10, 9, 5), (std::vector<uint16_t>(5, 0x20)));
}

TEST(DrawFrame, FrameColourOnTheLinesOnlyAndColourZeroErases) {
  TextScreen screen;
  screen.DrawFrame(10, 5, 3, 4, 2);
  EXPECT_EQ(Attributes(screen, 10, 6, 5), (std::vector<uint8_t>{0x41, 0xE1, 0xE1, 0xE1, 0x41}));
  screen.DrawFrame(10, 5, 3, 4, 0);
  for (int y = 5; y <= 8; ++y) {
    EXPECT_EQ(Words(screen, 9, y, 6), std::vector<uint16_t>(6, 0)) << y;
    const uint8_t inner = y == 5 || y == 8 ? 0x01 : 0xE1;
    EXPECT_EQ(Attributes(screen, 10, y, 5), (std::vector<uint8_t>{0x01, inner, inner, inner, 0x01})) << y;
  }
}

TEST(DrawFrame, SmallestFrames) {
  TextScreen screen;
  screen.DrawFrame(0, 1, 1, 1, 7);
  EXPECT_EQ(Words(screen, 0, 1, 3), (std::vector<uint16_t>{0x9C, 0x9D, 0x20}));
  EXPECT_EQ(Words(screen, 0, 2, 3), (std::vector<uint16_t>{0x9E, 0x9F, 0x20}));
  // With x = 0 the cell cleared left of the frame is the last cell of the row above.
  EXPECT_EQ(screen.CharAt(79, 0), 0);
  EXPECT_EQ(screen.CharAt(79, 1), 0);
  // At (0, 0) that cell lies before the planes and is dropped; a zero size draws nothing.
  TextScreen top, before;
  top.DrawFrame(0, 0, 2, 2, 7);
  EXPECT_EQ(top.CharAt(0, 0), 0x9C);
  top.DrawFrame(5, 5, 0, 3, 7);
  top.DrawFrame(5, 5, 3, 0, 7);
  EXPECT_EQ(Words(top, 4, 5, 5), Words(before, 4, 5, 5));
}

TEST(DrawFrame, FullWidthFrameKeepsItsRightSide) {
  TextScreen screen;
  screen.PutText(79, 19, CountedString("#"), 7);
  screen.DrawFrame(0, 20, 3, 79, 7);
  EXPECT_EQ(screen.CharAt(79, 19), 0);  // left of the top row: blanked as for any frame
  for (int y = 20; y <= 23; ++y) EXPECT_EQ(screen.CharAt(79, y), y == 20 ? 0x9D : y == 23 ? 0x9F : 0x96) << y;
}

TEST(HighlightBar, CoversWidthPlusOneCellsAndClearHighlightUndoesIt) {
  TextScreen screen;
  screen.Attrs[2 * 80 + 5] = 0xEB;  // blink and underline go under a bar
  screen.HighlightBar(4, 2, 11, 5);
  EXPECT_EQ(Attributes(screen, 3, 2, 14),
            (std::vector<uint8_t>{0xE1, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xE1}));
  EXPECT_EQ(screen.Attrs[2 * 80 + 4] >> 8, 0);  // only the attribute bytes are written
  screen.ClearHighlight(4, 2, 11);
  EXPECT_EQ(Attributes(screen, 3, 2, 14),
            (std::vector<uint8_t>{0xE1, 0xA1, 0xA1, 0xA1, 0xA1, 0xA1, 0xA1, 0xA1, 0xA1, 0xA1, 0xA1, 0xA1, 0xA1, 0xE1}));
}

TEST(ClearHighlight, WidthCountsWithinEightBits) {
  TextScreen screen;
  screen.HighlightBar(0, 0, 200, 1);  // 201 cells: rows 0 and 1, and 41 cells of row 2
  EXPECT_EQ(screen.AttrAt(0, 2), 0x25);
  EXPECT_EQ(screen.AttrAt(41, 2), 0xE1);
  screen.ClearHighlight(0, 0, 130);  // 2 x 130 = 260 -> 4 bytes, 1 more: three cells
  EXPECT_EQ(Attributes(screen, 0, 0, 4), (std::vector<uint8_t>{0x21, 0x21, 0x21, 0x25}));
}

TEST(SetCursor, MovesCursorAndDosPosition) {
  TextScreen screen;
  screen.SetCursor(12, 7);
  EXPECT_EQ(screen.CursorOffset, 7 * 160 + 24);
  EXPECT_EQ(screen.DosColumn, 12);
  EXPECT_EQ(screen.DosRow, 7);
  screen.DosWrite("ab");
  EXPECT_EQ(RowText(screen, 7), std::string(12, ' ') + "ab");
  EXPECT_EQ(screen.CursorOffset, 7 * 160 + 28);  // the cursor follows DOS output
}

TEST(DosWrite, LinesScrollAtTheBottomRow) {
  TextScreen screen;
  screen.PutText(0, 0, CountedString("top"), 2);
  for (int n = 0; n < 25; ++n) screen.DosWrite("line " + std::to_string(n) + "\r\n");
  // 25 line ends from row 0: the screen scrolled once, and the cursor is on the bottom row.
  EXPECT_EQ(RowText(screen, 0), "line 1");
  EXPECT_EQ(RowText(screen, 23), "line 24");
  EXPECT_EQ(RowText(screen, 24), "");
  EXPECT_EQ(screen.AttrAt(0, 24), kDosAttribute);
  EXPECT_EQ(screen.DosRow, 24);
  EXPECT_EQ(screen.DosColumn, 0);
}

TEST(DosWrite, LongLinesWrapAndDoubleByteCharactersNeverStraddle) {
  TextScreen screen;
  screen.DosWrite(std::string(79, '-') + "\x82\xA0" + "z");
  EXPECT_EQ(screen.CharAt(79, 0), 0x20);
  EXPECT_EQ(screen.CharAt(0, 1), 0x2204);
  EXPECT_EQ(screen.CharAt(1, 1), 0x00A0);
  EXPECT_EQ(screen.CharAt(2, 1), 'z');
  screen.DosWrite("\r" + std::string(80, '='));
  EXPECT_EQ(screen.DosRow, 2);
  EXPECT_EQ(screen.DosColumn, 0);
}

TEST(DosWrite, EraseDisplayBellAndOtherSequences) {
  TextScreen screen;
  screen.PutText(5, 20, CountedString("text"), 3);
  screen.DosWrite("ab\x07\x1b[2Jcd\x1b[1mef\x1b[0J");
  EXPECT_EQ(RowText(screen, 20), "");
  EXPECT_EQ(screen.AttrAt(5, 20), kDosAttribute);
  EXPECT_EQ(RowText(screen, 0), "cdef");
  EXPECT_EQ(screen.Bells, 1u);
}

TEST(ClearScreen, GoesThroughTheDosConsole) {
  host::ScreenConsole console;
  HostServices services;
  services.Console = &console;
  const std::unique_ptr<RunState> run = test::NewRunState(services);
  RunState& state = *run;
  console.Attach(&state.Screen);
  state.Screen.PutText(0, 3, CountedString("abc"), 4);
  state.Screen.SetCursor(10, 10);
  ClearScreen(state);
  EXPECT_EQ(RowText(state.Screen, 3), "");
  EXPECT_EQ(state.Screen.CursorOffset, 0);
  run::WriteDosLine(state, "msg$hidden");
  EXPECT_EQ(RowText(state.Screen, 0), "msg");
  EXPECT_EQ(state.Screen.DosRow, 1);
}

}  // namespace
}  // namespace kolu::console
