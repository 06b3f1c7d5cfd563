// The questions that ask for a text: INPUT lets the user edit a one-line field, SELECT lets the
// user pick one entry of a framed list with the arrow keys. Every argument is checked before
// the edit keys are installed; the key table is restored on every way out.
#include <algorithm>
#include <string_view>
#include <vector>

#include "console/keyboard.h"
#include "console/line_editor.h"
#include "console/text_screen.h"
#include "language/arguments.h"
#include "language/evaluators.h"
#include "language/scanners.h"
#include "language/tables.h"
#include "language/text_helpers.h"
#include "run/messages.h"
#include "run/reporters.h"
#include "statements/argument_forms.h"
#include "statements/statements.h"

namespace kolu::statements {

using namespace language;

namespace {

using namespace forms;

constexpr int kFirstItem = 3;
constexpr uint8_t kReturn = 0x0D;
constexpr uint8_t kWhite = 7;

}  // namespace

// S = INPUT(x, y, length, initial): a field of `length` cells at (x, y) starting with the initial
// text; RETURN gives the edited text, ESC the initial text.
CountedString InputStatement(RunState& state, const CountedString& rightPart) {
  TakeArguments(state, rightPart, kInput);
  const Slot xText = state.ArgSlots[1];
  const Slot yText = state.ArgSlots[2];
  const Slot lengthText = state.ArgSlots[3];
  const Slot initialText = state.ArgSlots[4];
  const uint16_t x = EvalNumber(state, xText);
  const uint16_t y = EvalNumber(state, yText);
  const uint16_t length = EvalNumber(state, lengthText);
  CheckRange(state, x, kInput.Args[0]);
  CheckRange(state, y, kInput.Args[1]);
  CheckRange(state, length, kInput.Args[2]);
  const CountedString initial = StrictText(state, initialText);

  console::EditKeysInstalled editKeys(state);
  return console::EditLine(state, x, y, length, initial);
}

// S = SELECT(x, y, item1, item2 [, ... item8]): a framed list of the items with its top left
// corner at (x, y); the arrow keys move the bar, RETURN gives the chosen item's text.
CountedString SelectStatement(RunState& state, const CountedString& rightPart) {
  const int count = TakeArguments(state, rightPart, kSelect);
  std::vector<Slot> arguments(state.ArgSlots.begin() + 1, state.ArgSlots.begin() + count + 1);
  const uint16_t x = EvalNumber(state, arguments[0]);
  const uint16_t y = EvalNumber(state, arguments[1]);
  CheckRange(state, x, kSelect.Args[0]);
  CheckRange(state, y, kSelect.Args[1]);

  std::vector<CountedString> items;
  for (int k = kFirstItem; k <= count; ++k) items.push_back(VariableFirstText(state, arguments[k - 1]));
  const int m = static_cast<int>(items.size());
  int width = 1;
  for (const CountedString& item : items) width = std::max(width, item.Length());

  console::EditKeysInstalled editKeys(state);
  console::TextScreen& screen = state.Screen;
  console::Keyboard& keys = state.Keyboard;
  screen.DrawFrame(x, y, static_cast<uint16_t>(m + 1), static_cast<uint16_t>(width + 1), kWhite);
  for (int k = 1; k <= m; ++k) screen.PutText(x + 1, static_cast<uint16_t>(y + k), items[k - 1], kWhite);

  // The list has no way to give up: every key but the two arrows and RETURN is read and ignored,
  // and the bar stops at the first and the last item.
  int selected = 0;
  const uint16_t barX = static_cast<uint16_t>(x + 1);
  const uint16_t barWidth = static_cast<uint16_t>(width - 1);
  do {
    const uint16_t barY = static_cast<uint16_t>(y + 1 + selected);
    screen.HighlightBar(barX, barY, barWidth, kWhite);
    keys.LastKey = console::ReadKey(state);
    screen.ClearHighlight(barX, barY, barWidth);
    if (keys.KeyUp && selected > 0) --selected;
    if (keys.KeyDown && selected < m - 1) ++selected;
    console::ResetKeyFlags(state);
  } while (keys.LastKey != kReturn);
  return items[selected];
}

}  // namespace kolu::statements
