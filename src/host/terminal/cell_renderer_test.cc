#include "host/terminal/cell_renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/terminal/glyphs.h"

namespace kolu::host {
namespace {

using console::TextScreen;
using language::CountedString;

// A small terminal that interprets what the renderer sends: cursor addressing, SGR, erase,
// auto-wrap and cursor modes, line feeds and UTF-8 text. Like xterm, writing over either half of
// a wide character erases the whole of it. `ambiguousWide` draws Greek, Cyrillic and the
// circled numbers two columns wide, as terminals set for CJK do.
class FakeTerminal {
 public:
  struct Cell {
    char32_t Glyph = U' ';
    bool Continuation = false;  // the right column of a wide character
    int Foreground = -1;
    bool Reverse = false, Underline = false, Blink = false;
  };

  FakeTerminal(int rows, int columns, bool ambiguousWide = false)
      : rows_(rows), columns_(columns), ambiguousWide_(ambiguousWide), cells_(rows * columns) {}

  void Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      const unsigned char c = bytes[i];
      if (c == 0x1B) {
        i = Escape(bytes, i);
      } else if (c == '\n') {
        LineFeed();
        ++i;
      } else if (c == '\r') {
        column_ = 0;
        ++i;
      } else if (c == '\a') {
        ++Bells;
        ++i;
      } else if (c < 0x20) {
        ++i;
      } else {
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        Put(cp);
        i += n;
      }
    }
  }

  const Cell& At(int row, int column) const { return cells_[row * columns_ + column]; }
  int Row() const { return row_; }
  int Column() const { return column_; }
  bool CursorVisible() const { return cursorVisible_; }
  bool AutoWrap() const { return autoWrap_; }
  int Bells = 0;
  std::vector<std::string> SizeRequests;  // window operations asking for rows x columns

  // The glyphs of a row as UTF-8, wide characters once, trailing blanks removed.
  std::string Text(int row) const {
    std::string text;
    for (int c = 0; c < columns_; ++c)
      if (!At(row, c).Continuation) text += Utf8(At(row, c).Glyph);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

 private:
  int Width(char32_t c) const {
    if (IsSurelyWide(c)) return 2;
    if (ambiguousWide_ && ((c >= 0x0391 && c <= 0x0451) || (c >= 0x2460 && c <= 0x24FF))) return 2;
    return 1;
  }

  Cell& Mutable(int row, int column) { return cells_[row * columns_ + column]; }

  // Blanks the wide character that covers (row, column), both its halves.
  void Break(int row, int column) {
    Cell& cell = Mutable(row, column);
    if (cell.Continuation && column > 0) Mutable(row, column - 1) = Cell{};
    if (!cell.Continuation && column + 1 < columns_ && At(row, column + 1).Continuation)
      Mutable(row, column + 1) = Cell{};
    cell = Cell{};
  }

  void Put(char32_t c) {
    const int width = Width(c);
    if (column_ + width > columns_) {
      if (autoWrap_) {
        column_ = 0;
        LineFeed();
      } else {
        column_ = columns_ - width;
      }
    }
    for (int k = 0; k < width; ++k) Break(row_, column_ + k);
    Cell cell = pen_;
    cell.Glyph = c;
    Mutable(row_, column_) = cell;
    if (width == 2) {
      cell.Glyph = U' ';
      cell.Continuation = true;
      Mutable(row_, column_ + 1) = cell;
    }
    column_ += width;
    if (column_ >= columns_) column_ = autoWrap_ ? columns_ : columns_ - 1;
  }

  void LineFeed() {
    if (row_ + 1 < rows_) {
      ++row_;
      return;
    }
    cells_.erase(cells_.begin(), cells_.begin() + columns_);
    cells_.resize(rows_ * columns_);
  }

  size_t Escape(const std::string& bytes, size_t at) {
    if (bytes[at + 1] == '(') return at + 3;  // character set selection
    EXPECT_EQ(bytes[at + 1], '[') << "unknown escape";
    size_t end = at + 2;
    bool privateMode = bytes[end] == '?';
    if (privateMode) ++end;
    std::vector<int> params;
    int value = -1;
    for (; end < bytes.size(); ++end) {
      char c = bytes[end];
      if (c >= '0' && c <= '9') {
        value = (value < 0 ? 0 : value * 10) + (c - '0');
      } else if (c == ';') {
        params.push_back(value);
        value = -1;
      } else {
        break;
      }
    }
    params.push_back(value);
    const char final = bytes[end];
    auto param = [&](size_t n, int fallback) { return n < params.size() && params[n] >= 0 ? params[n] : fallback; };
    switch (final) {
      case 'H':
        row_ = std::min(param(0, 1), rows_) - 1;
        column_ = std::min(param(1, 1), columns_) - 1;
        break;
      case 'G': column_ = std::min(param(0, 1), columns_) - 1; break;
      case 'J':
        for (int cell = param(0, 0) == 2 ? 0 : row_ * columns_ + column_; cell < rows_ * columns_; ++cell)
          cells_[cell] = Cell{};
        break;
      case 'm':
        for (size_t n = 0; n < params.size(); ++n) {
          int p = param(n, 0);
          if (p == 0) pen_ = Cell{};
          else if (p == 7) pen_.Reverse = true;
          else if (p == 4) pen_.Underline = true;
          else if (p == 5) pen_.Blink = true;
          else if (p >= 30 && p <= 37) pen_.Foreground = p - 30;
          else if (p == 39) pen_.Foreground = -1;
          else ADD_FAILURE() << "SGR " << p;
        }
        break;
      case 'h':
      case 'l':
        if (privateMode && param(0, 0) == 25) cursorVisible_ = final == 'h';
        if (privateMode && param(0, 0) == 7) autoWrap_ = final == 'h';
        break;
      case 't': SizeRequests.push_back(std::to_string(param(1, 0)) + "x" + std::to_string(param(2, 0))); break;
      default: ADD_FAILURE() << "unknown sequence final " << final;
    }
    return end + 1;
  }

  int rows_, columns_;
  bool ambiguousWide_;
  std::vector<Cell> cells_;
  int row_ = 0, column_ = 0;
  Cell pen_;
  bool cursorVisible_ = true, autoWrap_ = true;
};

int AnsiOf(int color) { return ((color & 2) ? 1 : 0) | ((color & 4) ? 2 : 0) | ((color & 1) ? 4 : 0); }

// Compares what the terminal shows with the cells of the screen: every glyph in its column,
// both halves of a double-byte character over two columns, and the look of every cell that
// shows something. Returns the first difference, or empty text.
std::string Difference(const FakeTerminal& terminal, const TextScreen& screen, int rows, int columns) {
  const ShownScreen shown = ShowCells(screen, true);
  for (int row = 0; row < rows; ++row) {
    for (int c = 0; c < columns; ++c) {
      const ShownCell& want = shown[row][c];
      const FakeTerminal::Cell& have = terminal.At(row, c);
      auto where = [&] {
        return "row " + std::to_string(row) + " column " + std::to_string(c) + " of \"" + terminal.Text(row) + "\": ";
      };
      if (want.Shape == CellShape::kWideRight) {
        if (!have.Continuation && have.Glyph != U' ') return where() + "no right half";
        continue;
      }
      const bool cut = want.Shape == CellShape::kWideLeft && c == columns - 1;
      if (have.Glyph != (cut ? U' ' : want.Glyph) || have.Continuation) return where() + "glyph " + Utf8(have.Glyph);
      const bool visible = want.Attr != 0 && !cut;
      const bool reverse = visible && (want.Attr & 4), underline = visible && (want.Attr & 8);
      if (have.Reverse != reverse || have.Underline != underline) return where() + "reverse or underline";
      if (visible && (want.Glyph != U' ' || reverse || underline)) {
        const int color = want.Attr >> 5;
        if (have.Foreground != (color == 7 ? -1 : AnsiOf(color))) return where() + "colour";
        if (have.Blink != ((want.Attr & 2) != 0)) return where() + "blink";
      }
    }
  }
  return {};
}

void ExpectShows(const FakeTerminal& terminal, const TextScreen& screen, int rows = 25, int columns = 80) {
  EXPECT_EQ(Difference(terminal, screen, rows, columns), "");
}

CountedString Sjis(std::string_view bytes) { return CountedString(bytes); }

// A screen of the things an installer shows: a frame, colours, Japanese text, half-width
// katakana, symbols that terminals draw one or two columns wide, and a highlight bar.
void DrawSampleScreen(TextScreen& screen) {
  screen.DosWrite("\x1b[2J");
  screen.DrawFrame(5, 2, 6, 40, 5);
  screen.PutText(7, 3, Sjis("\x83\x43\x83\x93\x83\x58\x83\x67\x81\x5b\x83\x8b"), 6);    // インストール
  screen.PutText(7, 4, Sjis("\x88\xea\x94\xca \x87\x40\x87\x41 \x83\xbf\x83\xc0"), 2);  // 一般 ①② αβ
  screen.PutText(7, 5, Sjis("\xb2\xdd\xbd\xc4\xb0\xd9 OK"), 4);                         // ｲﾝｽﾄｰﾙ OK
  screen.PutText(7, 6, Sjis("C:\\KOLU\\BIN"), 7);
  screen.HighlightBar(6, 6, 20, 1);
  screen.PutText(0, 24, Sjis("F1:\x83\x77\x83\x8b\x83\x76"), 3);
}

TEST(CellRenderer, FirstPaintScrollsAwayTurnsWrapOffAndDrawsTheScreen) {
  TextScreen screen;
  DrawSampleScreen(screen);
  CellRenderer renderer(TerminalCaps::AnsiCaps());
  FakeTerminal terminal(25, 80);
  terminal.Feed("old shell text\r\n$ kolu setup.scr config.sys\r\n");
  const std::string bytes = renderer.Update(screen);
  EXPECT_EQ(bytes.rfind("\x1b[m\x1b[25;1H" + std::string(25, '\n') + "\x1b[?7l", 0), 0u) << bytes;
  terminal.Feed(bytes);
  EXPECT_FALSE(terminal.AutoWrap());
  ExpectShows(terminal, screen);
  std::string top = "     ╭";
  for (int n = 0; n < 39; ++n) top += "─";
  EXPECT_EQ(terminal.Text(2), top + "╮");
  EXPECT_EQ(terminal.Text(3), "     │ インストール" + std::string(26, ' ') + "│");
  // ① ② α β are padded to two columns on a terminal that draws them in one.
  EXPECT_EQ(terminal.Text(4), "     │ 一般 ① ②  α β" + std::string(25, ' ') + "│");
  EXPECT_EQ(renderer.Update(screen), "");  // nothing changed, nothing sent
}

TEST(CellRenderer, UpdatesOnlyWhatChangedAndKeepsTheGridWhateverTheTerminalsWidths) {
  for (bool ambiguousWide : {false, true}) {
    SCOPED_TRACE(ambiguousWide ? "ambiguous wide" : "ambiguous narrow");
    TextScreen screen;
    CellRenderer renderer(TerminalCaps::AnsiCaps());
    FakeTerminal terminal(25, 80, ambiguousWide);
    // No single-byte line graphics here: a terminal that draws those two columns wide cannot
    // keep any grid; the double-byte characters are padded for it.
    screen.PutText(0, 1, Sjis("\x87\x40\x87\x41\x87\x42 \x83\xbf\x84\x40 \x88\xea"), 7);  // ①②③ αА 一
    terminal.Feed(renderer.Update(screen));
    ExpectShows(terminal, screen);
    // The same characters one column to the right: every old and new pair is redrawn.
    screen.PutText(1, 1, Sjis("\x87\x40\x87\x41\x87\x42 \x83\xbf\x84\x40 \x88\xea"), 2);
    terminal.Feed(renderer.Update(screen));
    ExpectShows(terminal, screen);
    screen.PutText(3, 1, Sjis("x"), 7);  // breaks a pair in the middle
    const std::string bytes = renderer.Update(screen);
    EXPECT_LT(bytes.size(), 40u) << bytes;
    terminal.Feed(bytes);
    ExpectShows(terminal, screen);
  }
}

TEST(CellRenderer, RandomScreensStayInStepWithTheTerminal) {
  std::mt19937 random(98);
  TextScreen screen;
  CellRenderer renderer(TerminalCaps::AnsiCaps());
  FakeTerminal terminal(25, 80);
  auto number = [&](int n) { return static_cast<int>(random() % n); };
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(step);
    switch (number(6)) {
      case 0: {
        std::string bytes;
        for (int n = number(12); n > 0; --n) bytes += static_cast<char>(number(256));
        screen.PutText(number(80), number(25), CountedString(bytes), static_cast<uint8_t>(number(8)));
        break;
      }
      case 1:
        screen.DrawFrame(number(70), number(20), 1 + number(4), 1 + number(9), static_cast<uint8_t>(number(8)));
        break;
      case 2: screen.HighlightBar(number(70), number(25), number(10), static_cast<uint8_t>(number(8))); break;
      case 3: screen.ClearHighlight(number(70), number(25), number(10)); break;
      case 4: screen.Attrs[number(2000)] = static_cast<uint16_t>(number(256)); break;
      case 5:
        screen.SetCursor(number(80), number(26));
        screen.ShowCursor(number(2) == 0);
        break;
    }
    terminal.Feed(renderer.Update(screen));
    ASSERT_EQ(Difference(terminal, screen, 25, 80), "");
    const int cell = screen.CursorOffset / 2;
    const bool shown = screen.CursorShown && cell < 2000;
    ASSERT_EQ(terminal.CursorVisible(), shown);
    if (shown) {
      ASSERT_EQ(terminal.Row(), cell / 80);
      ASSERT_EQ(terminal.Column(), cell % 80);
    }
  }
}

TEST(CellRenderer, DoubleByteCharacterInColumn79ShowsBlanks) {
  TextScreen screen;
  screen.PutText(79, 3,
                 Sjis("\x88\xea"
                      "ab"),
                 7);
  const ShownScreen shown = ShowCells(screen, true);
  EXPECT_EQ(shown[3][79].Glyph, U' ');
  EXPECT_EQ(shown[4][0].Glyph, U' ');  // the trail byte's cell, the character's right half
  EXPECT_EQ(shown[4][1].Glyph, U'a');
  CellRenderer renderer(TerminalCaps::AnsiCaps());
  FakeTerminal terminal(25, 80);
  terminal.Feed(renderer.Update(screen));
  ExpectShows(terminal, screen);
}

TEST(CellRenderer, SmallTerminalShowsWhatFitsAndSaysSo) {
  TextScreen screen;
  DrawSampleScreen(screen);
  screen.PutText(0, 19, Sjis(std::string(80, '#')), 7);
  CellRenderer renderer(TerminalCaps::AnsiCaps(), 20, 60);
  FakeTerminal terminal(20, 60);
  terminal.Feed(renderer.Update(screen));
  ExpectShows(terminal, screen, 19, 60);
  EXPECT_EQ(terminal.Text(19), "kolu: terminal 60x20, needs 80x25");
  EXPECT_TRUE(terminal.At(19, 0).Reverse);
  EXPECT_EQ(terminal.SizeRequests, std::vector<std::string>{"25x80"});
  // A resize to full size draws everything anew.
  renderer.Resize(25, 80);
  FakeTerminal bigger(25, 80);
  bigger.Feed(renderer.Update(screen));
  ExpectShows(bigger, screen);
  EXPECT_EQ(bigger.Text(19), std::string(80, '#'));
}

TEST(CellRenderer, SizeNoticeFitsTheWidth) {
  const struct {
    int Rows, Columns;
    std::string Notice;
  } rows[] = {
      {24, 80, "kolu: this terminal is 80x24; the installer's screen needs 80x25"},
      {20, 60, "kolu: terminal 60x20, needs 80x25"},
      {10, 20, "20x10, needs 80x25"},
      {10, 12, "needs 80x25"},
      {10, 4, "80x2"},
  };
  for (const auto& row : rows) EXPECT_EQ(CellRenderer::SizeNotice(row.Rows, row.Columns), row.Notice);
}

// 80x24, the most common default: the rows around the cursor are shown, so that an INPUT on
// the bottom row can be answered; back at the top, the top rows come back.
TEST(CellRenderer, ShortTerminalKeepsTheCursorRowInView) {
  TextScreen screen;
  screen.PutText(0, 0, Sjis("TOP ROW"), 7);
  screen.PutText(0, 24, Sjis("NAME? "), 7);
  screen.SetCursor(6, 24);
  CellRenderer renderer(TerminalCaps::AnsiCaps(), 24, 80);
  FakeTerminal terminal(24, 80);
  terminal.Feed(renderer.Update(screen));
  EXPECT_EQ(renderer.Top(), 2);
  EXPECT_EQ(terminal.Text(22), "NAME?");
  EXPECT_EQ(terminal.Row(), 22);
  EXPECT_EQ(terminal.Column(), 6);
  EXPECT_TRUE(terminal.CursorVisible());
  EXPECT_EQ(terminal.Text(23), "kolu: this terminal is 80x24; the installer's screen needs 80x25");
  screen.PutText(6, 24, Sjis("ABC"), 7);
  screen.SetCursor(9, 24);
  terminal.Feed(renderer.Update(screen));
  EXPECT_EQ(terminal.Text(22), "NAME? ABC");
  screen.SetCursor(0, 0);
  terminal.Feed(renderer.Update(screen));
  EXPECT_EQ(renderer.Top(), 0);
  EXPECT_EQ(terminal.Text(0), "TOP ROW");
  EXPECT_EQ(terminal.Text(22), "");
  EXPECT_EQ(terminal.SizeRequests.size(), 1u);  // asked once, not at every paint
}

TEST(TerminalCaps, TerminfoPaddingNeverReachesTheScreen) {
  TerminalCaps caps;
  std::string why;
  ASSERT_TRUE(TerminalCaps::FromTerminfo(-1, caps, &why, "vt100")) << why;
  for (const std::string& s : {caps.Clear, caps.Sgr0, caps.Reverse, caps.Underline, caps.Blink, caps.MoveTo(3, 4)})
    EXPECT_EQ(s.find("$<"), std::string::npos) << s;
  EXPECT_EQ(caps.MoveTo(3, 4), "\x1b[4;5H");
  EXPECT_TRUE(caps.Ansi);
}

TEST(TerminalCaps, TerminalsThatCannotPlaceTheCursorAreRefused) {
  const struct {
    const char* Term;
    std::string Why;
  } rows[] = {
      {"dumb", "the terminal TERM=dumb cannot place its cursor"},
      {"", "TERM is not set"},
      {"no-such-terminal-kolu", "terminfo has no entry for TERM=no-such-terminal-kolu"},
  };
  for (const auto& row : rows) {
    TerminalCaps caps;
    std::string why;
    EXPECT_FALSE(TerminalCaps::FromTerminfo(-1, caps, &why, row.Term));
    EXPECT_EQ(why, row.Why);
  }
}

TEST(CellRenderer, OneChangedRowCostsAFractionOfAFullPaint) {
  TextScreen screen;
  for (int row = 0; row < 25; ++row)
    screen.PutText(0, row, CountedString(std::string(80, 'a' + row % 26)), 1 + row % 7);
  DrawSampleScreen(screen);
  CellRenderer renderer(TerminalCaps::AnsiCaps());
  const size_t full = renderer.Update(screen).size();
  screen.ClearHighlight(6, 6, 20);
  screen.HighlightBar(6, 7, 20, 1);
  const size_t bar = renderer.Update(screen).size();
  screen.PutText(7, 5, Sjis("Copying A:\\SETUP.EXE"), 7);
  const size_t text = renderer.Update(screen).size();
  EXPECT_LT(bar * 10, full) << bar << " of " << full;
  EXPECT_LT(text * 10, full) << text << " of " << full;
}

TEST(CellRenderer, BellsCursorAndLeaving) {
  TextScreen screen;
  CellRenderer renderer(TerminalCaps::AnsiCaps());
  EXPECT_EQ(renderer.Leave(), "");  // nothing drawn: nothing to undo
  FakeTerminal terminal(25, 80);
  screen.DosWrite("error(12)\r\n\x07");
  terminal.Feed(renderer.Update(screen));
  EXPECT_EQ(terminal.Bells, 1);
  EXPECT_TRUE(terminal.CursorVisible());
  EXPECT_EQ(terminal.Row(), 1);
  screen.ShowCursor(false);
  screen.PutText(0, 10, Sjis("last"), 3);
  terminal.Feed(renderer.Update(screen));
  EXPECT_FALSE(terminal.CursorVisible());
  // Leaving: the prompt comes on the line after the last row in use, cursor shown, wrap on.
  terminal.Feed(renderer.Leave());
  EXPECT_EQ(terminal.Row(), 11);
  EXPECT_EQ(terminal.Column(), 0);
  EXPECT_TRUE(terminal.CursorVisible());
  EXPECT_TRUE(terminal.AutoWrap());
  // With the bottom row in use the terminal scrolls one line for the prompt.
  screen.PutText(0, 24, Sjis("bottom"), 7);
  terminal.Feed(renderer.Update(screen));
  terminal.Feed(renderer.Leave());
  EXPECT_EQ(terminal.Row(), 24);
  EXPECT_EQ(terminal.Text(23), "bottom");
}

}  // namespace
}  // namespace kolu::host
