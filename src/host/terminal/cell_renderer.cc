#include "host/terminal/cell_renderer.h"

#include <algorithm>

namespace kolu::host {
namespace {

using console::kScreenColumns;
using console::kScreenRows;

constexpr int kRewriteGap = 4;  // unchanged ASCII cells rewritten rather than skipped over

// PC-98 colour numbers (bit 0 blue, bit 1 red, bit 2 green) as ANSI colour numbers.
int AnsiColor(int color) { return ((color & 2) ? 1 : 0) | ((color & 4) ? 2 : 0) | ((color & 1) ? 4 : 0); }

}  // namespace

CellRenderer::CellRenderer(TerminalCaps caps, int rows, int columns) : caps_(std::move(caps)) {
  rows_ = std::max(rows, 1);
  columns_ = std::max(columns, 1);
}

void CellRenderer::Resize(int rows, int columns) {
  rows_ = std::max(rows, 1);
  columns_ = std::max(columns, 1);
  if (pending_ == Pending::kNothing) pending_ = Pending::kClear;
}

void CellRenderer::Invalidate(bool scrollAway) {
  if (scrollAway) pending_ = Pending::kScrollAway;
  else if (pending_ == Pending::kNothing) pending_ = Pending::kClear;
}

uint8_t CellRenderer::StyleOf(const ShownCell& cell) {
  const uint8_t attr = cell.Attr;
  if (attr == 0) return kPlainStyle;
  const bool marks = (attr & (console::kAttrReverse | console::kAttrUnderline)) != 0;
  // A blank looks the same in every colour unless it is reversed or underlined.
  if (cell.Glyph == U' ' && !marks) return kPlainStyle;
  return static_cast<uint8_t>(attr & 0xEE);
}

const std::string& CellRenderer::StyleBytes(uint8_t style) {
  if (!styleKnown_[style]) {
    std::string bytes = caps_.Sgr0;
    if (style & console::kAttrReverse) bytes += caps_.Reverse;
    if (style & console::kAttrUnderline) bytes += caps_.Underline;
    if (style & console::kAttrBlink) bytes += caps_.Blink;
    // White is the terminal's own foreground, so that text stays readable on any background.
    const int color = style >> 5;
    if (color != 7) bytes += caps_.SetForeground(AnsiColor(color));
    styleBytes_[style] = bytes;
    styleKnown_[style] = true;
  }
  return styleBytes_[style];
}

void CellRenderer::SetStyle(std::string& out, uint8_t style) {
  if (style_ == style) return;
  out += StyleBytes(style);
  style_ = style;
}

void CellRenderer::MoveTo(std::string& out, int row, int column) {
  if (cursorKnown_ && cursorRow_ == row) {
    if (cursorColumn_ == column) return;
    if (!caps_.ColumnAddress.empty()) {
      out += caps_.MoveToColumn(column);
      cursorColumn_ = column;
      return;
    }
  }
  out += caps_.MoveTo(row, column);
  cursorRow_ = row;
  cursorColumn_ = column;
  cursorKnown_ = true;
}

void CellRenderer::Repaint(std::string& out) {
  if (pending_ == Pending::kScrollAway) {
    // Push what the terminal shows into its scroll-back rather than erasing it.
    out += caps_.Sgr0;
    out += caps_.MoveTo(rows_ - 1, 0);
    out.append(static_cast<size_t>(rows_), '\n');
  }
  out += caps_.WrapOff;
  out += caps_.Sgr0;
  out += caps_.Clear;
  style_ = kPlainStyle;
  cursorRow_ = cursorColumn_ = 0;
  cursorKnown_ = true;
  cursorShown_ = -1;
  front_.assign(kScreenRows * kScreenColumns, TermCell{});
  shownColumns_ = std::min(columns_, kScreenColumns);
  shownRows_ = TooSmall() ? std::min(kScreenRows, rows_ - 1) : kScreenRows;
  top_ = std::min(top_, kScreenRows - shownRows_);
  if (TooSmall()) {
    // Ask a terminal that can change its size for the installer's (once: a user who made it
    // smaller afterwards meant it); until it answers, and where it cannot, the last row says
    // what is missing instead of a garbled screen.
    if (!sizeAsked_) out += caps_.RequestSize(std::max(rows_, kScreenRows), std::max(columns_, kScreenColumns));
    sizeAsked_ = true;
    MoveTo(out, shownRows_, 0);
    SetStyle(out, kPlainStyle | console::kAttrReverse);
    out += SizeNotice(rows_, columns_);
    cursorKnown_ = false;
  }
  pending_ = Pending::kNothing;
  painted_ = true;
}

std::string CellRenderer::SizeNotice(int rows, int columns) {
  const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
  // The longest that fits the terminal's width.
  for (std::string notice :
       {"kolu: this terminal is " + size + "; the installer's screen needs 80x25",
        "kolu: terminal " + size + ", needs 80x25", size + ", needs 80x25", std::string("needs 80x25")})
    if (notice.size() <= static_cast<size_t>(columns)) return notice;
  return std::string("80x25").substr(0, static_cast<size_t>(columns));
}

// A terminal with fewer rows than the screen shows the rows around the cursor: the row being
// written or asked on stays in view, so an INPUT on the last row can still be answered.
void CellRenderer::FollowCursor(const console::TextScreen& screen) {
  const int focus = std::min(screen.CursorOffset / 2 / kScreenColumns, kScreenRows - 1);
  if (focus < top_) top_ = focus;
  else if (focus >= top_ + shownRows_) top_ = focus - shownRows_ + 1;
  top_ = std::clamp(top_, 0, kScreenRows - shownRows_);
}

void CellRenderer::DrawRow(std::string& out, int row, const std::array<ShownCell, kScreenColumns>& shown) {
  std::array<TermCell, kScreenColumns> want;
  for (int c = 0; c < shownColumns_; ++c) want[c] = {shown[c].Glyph, shown[c].Shape, StyleOf(shown[c])};
  // A double-byte character cut by a narrow terminal's right edge shows a blank.
  TermCell& edge = want[shownColumns_ - 1];
  if (edge.Shape == CellShape::kWideLeft) edge = {U' ', CellShape::kSingle, kPlainStyle};

  TermCell* have = &front_[row * kScreenColumns];
  std::array<bool, kScreenColumns> changed{};
  for (int c = 0; c < shownColumns_; ++c) changed[c] = !(want[c] == have[c]);
  // Both halves of a double-byte character, the old one or the new, are drawn together.
  for (bool grew = true; grew;) {
    grew = false;
    for (int c = 0; c < shownColumns_; ++c) {
      if (!changed[c]) continue;
      for (const TermCell* cell : {&want[c], &have[c]}) {
        int partner = cell->Shape == CellShape::kWideLeft ? c + 1 : cell->Shape == CellShape::kWideRight ? c - 1 : -1;
        if (partner >= 0 && partner < shownColumns_ && !changed[partner]) changed[partner] = grew = true;
      }
    }
  }

  for (int c = 0; c < shownColumns_; ++c) {
    if (!changed[c]) continue;
    const TermCell cell = want[c];
    have[c] = cell;
    if (cell.Shape == CellShape::kWideRight) continue;  // drawn with its left half
    // A short stretch of unchanged ASCII in the current look costs less rewritten than skipped.
    if (cursorKnown_ && cursorRow_ == row && cursorColumn_ < c && c - cursorColumn_ <= kRewriteGap) {
      bool cheap = true;
      for (int g = cursorColumn_; g < c && cheap; ++g)
        cheap = want[g].Shape == CellShape::kSingle && want[g].Glyph < 0x80 && want[g].Style == style_;
      if (cheap) {
        for (int g = cursorColumn_; g < c; ++g) out += static_cast<char>(want[g].Glyph);
        cursorColumn_ = c;
      }
    }
    SetStyle(out, cell.Style);
    if (cell.Shape == CellShape::kWideLeft) {
      // A character that some terminals draw one column wide gets a blank beside it first, so
      // that it covers two columns either way.
      if (!IsSurelyWide(cell.Glyph)) {
        MoveTo(out, row, c + 1);
        out += ' ';
      }
      MoveTo(out, row, c);
      out += Utf8(cell.Glyph);
      cursorKnown_ = false;
      continue;
    }
    MoveTo(out, row, c);
    out += Utf8(cell.Glyph);
    if (cell.Glyph < 0x80 && c + 1 < columns_) cursorColumn_ = c + 1;
    else cursorKnown_ = false;
  }
}

std::string CellRenderer::Update(const console::TextScreen& screen) {
  std::string out;
  if (pending_ != Pending::kNothing) Repaint(out);
  const ShownScreen shown = ShowCells(screen, true);
  FollowCursor(screen);
  for (int row = 0; row < shownRows_; ++row) DrawRow(out, row, shown[top_ + row]);
  if (screen.Bells != bellsRung_) {
    out += '\a';
    bellsRung_ = screen.Bells;
  }
  const int cell = screen.CursorOffset / 2;
  const int row = cell / kScreenColumns - top_, column = cell % kScreenColumns;
  if (screen.CursorShown && row >= 0 && row < shownRows_ && column < shownColumns_) {
    MoveTo(out, row, column);
    if (cursorShown_ != 1) out += caps_.CursorShow;
    cursorShown_ = 1;
  } else if (cursorShown_ != 0) {
    out += caps_.CursorHide;
    cursorShown_ = 0;
  }
  return out;
}

std::string CellRenderer::Leave() const {
  if (!painted_) return {};
  std::string out = caps_.Sgr0;
  if (pending_ == Pending::kNothing) {
    int last = TooSmall() && shownRows_ < rows_ ? shownRows_ : -1;
    for (int row = 0; row < shownRows_; ++row)
      for (int c = 0; c < shownColumns_; ++c)
        if (!(front_[row * kScreenColumns + c] == TermCell{})) last = std::max(last, row);
    if (last + 1 < rows_) {
      out += caps_.MoveTo(last + 1, 0);
    } else {
      out += caps_.MoveTo(rows_ - 1, 0);
      out += '\n';
    }
  }
  out += caps_.WrapOn;
  out += caps_.CursorShow;
  return out;
}

}  // namespace kolu::host
