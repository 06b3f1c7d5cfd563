// The cell renderer: keeps what the terminal shows and works out the bytes that bring it to the
// text screen's cells. The cursor is placed explicitly after every non-ASCII glyph, so that the
// terminal's own width table can never shift the 80-column grid.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/terminal/glyphs.h"
#include "host/terminal/terminal_caps.h"
#include "run/screen_planes.h"

namespace kolu::host {

class CellRenderer {
 public:
  explicit CellRenderer(TerminalCaps caps, int rows = console::kScreenRows, int columns = console::kScreenColumns);

  /// The terminal's new size; the next update clears it and draws everything anew.
  void Resize(int rows, int columns);
  /// The next update draws everything anew; with `scrollAway` it first scrolls what the
  /// terminal shows into its scroll-back (the first paint, and after a child program).
  void Invalidate(bool scrollAway);
  /// The bytes that bring the terminal from what it shows to what the screen holds.
  std::string Update(const console::TextScreen& screen);
  /// The bytes that leave the terminal in its normal mode, the last screen kept and the cursor
  /// shown at the start of the line after its last row in use. Empty before the first paint.
  std::string Leave() const;

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  /// True when the terminal is smaller than 80x25 and its last shown row says so.
  bool TooSmall() const { return rows_ < console::kScreenRows || columns_ < console::kScreenColumns; }
  /// The first screen row shown: above 0 when a short terminal follows the cursor's row down.
  int Top() const { return top_; }
  /// The notice on the last row of a small terminal, cut to its width.
  static std::string SizeNotice(int rows, int columns);

 private:
  /// What a terminal cell shows: the glyph and its shape, and the look of its attribute.
  struct TermCell {
    char32_t Glyph = U' ';
    CellShape Shape = CellShape::kSingle;
    uint8_t Style = kPlainStyle;
    bool operator==(const TermCell&) const = default;
  };
  static constexpr uint8_t kPlainStyle = 0xE0;

  static uint8_t StyleOf(const ShownCell& cell);
  const std::string& StyleBytes(uint8_t style);
  void Repaint(std::string& out);
  void DrawRow(std::string& out, int row, const std::array<ShownCell, console::kScreenColumns>& shown);
  void FollowCursor(const console::TextScreen& screen);
  void MoveTo(std::string& out, int row, int column);
  void SetStyle(std::string& out, uint8_t style);

  TerminalCaps caps_;
  int rows_, columns_;
  int shownRows_ = 0, shownColumns_ = 0;
  int top_ = 0;  // the screen row on the terminal's first row
  bool sizeAsked_ = false;
  enum class Pending { kNothing, kClear, kScrollAway } pending_ = Pending::kScrollAway;
  bool painted_ = false;
  std::vector<TermCell> front_;  // by terminal row
  std::array<std::string, 256> styleBytes_;
  std::array<bool, 256> styleKnown_{};
  int style_ = -1;  // the terminal's current look; -1 when unknown
  int cursorRow_ = 0, cursorColumn_ = 0;
  bool cursorKnown_ = false;
  int cursorShown_ = -1;  // -1 unknown, 0 hidden, 1 shown
  uint32_t bellsRung_ = 0;
};

}  // namespace kolu::host
