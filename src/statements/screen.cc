// The screen statements: PRINT, PUTS, BOX, LOCATE, COLOR and CLS. Each checks its whole
// argument list before anything is drawn or any state changes.
#include <array>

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

/// PUTS with a colour writes only on a row of the screen.
constexpr ArgForm kPutsRow{Arg::kNumber, 0, 50, run::kSubjectInnerY};

// Evaluates arguments 1 .. N as numbers, in order. The slots are copied first: evaluating one
// argument must not disturb the text of the next.
template <size_t N>
std::array<uint16_t, N> Numbers(RunState& state) {
  std::array<CountedString, N> texts;
  for (size_t n = 0; n < N; ++n) texts[n] = state.ArgSlots[n + 1];
  std::array<uint16_t, N> values{};
  for (size_t n = 0; n < N; ++n) values[n] = EvalNumber(state, texts[n]);
  return values;
}

// The text that PRINT and PUTS show: numeric variables are shown in decimal.
CountedString TextArgument(RunState& state, const CountedString& argument) {
  return StrictText(state, argument, NumberVariables::kShown);
}

}  // namespace

// PRINT(x, y, colour, text): writes the text at (x, y) in the colour.
void PrintStatement(RunState& state, const CountedString& line) {
  TakeArguments(state, line, kPrint);
  const CountedString textArgument = state.ArgSlots[4];
  const auto [x, y, color] = Numbers<3>(state);
  CheckRange(state, x, kPrint.Args[0]);
  CheckRange(state, y, kPrint.Args[1]);
  CheckRange(state, color, kPrint.Args[2]);
  const CountedString text = TextArgument(state, textArgument);
  state.Screen.PutText(x, y, text, static_cast<uint8_t>(color));
}

// PUTS(text) or PUTS(text, colour): writes the text at the PUTS position, then moves it one
// row down.
void PutsStatement(RunState& state, const CountedString& line) {
  const int count = TakeArguments(state, line, kPuts);
  const CountedString textArgument = state.ArgSlots[1];
  uint8_t color = state.CurrentColor;
  if (count == 2) {
    const CountedString colorArgument = state.ArgSlots[2];
    const uint16_t value = EvalNumber(state, colorArgument);
    CheckRange(state, value, kPuts.Args[1]);
    CheckRange(state, state.PutsRow, kPutsRow);
    color = static_cast<uint8_t>(value);
  }
  const CountedString text = TextArgument(state, textArgument);
  state.Screen.PutText(state.PutsColumn, state.PutsRow, text, color);
  ++state.PutsRow;
}

// BOX(x, y, height, length, colour): a rounded frame over length + 1 columns and height + 1
// rows; colour 0 erases it.
void BoxStatement(RunState& state, const CountedString& line) {
  TakeArguments(state, line, kBox);
  const auto [x, y, height, length, color] = Numbers<5>(state);
  CheckRange(state, x, kBox.Args[0]);
  CheckRange(state, y, kBox.Args[1]);
  CheckRange(state, height, kBox.Args[2]);
  CheckRange(state, length, kBox.Args[3]);
  CheckRange(state, color, kBox.Args[4]);
  state.Screen.DrawFrame(x, y, height, length, static_cast<uint8_t>(color));
}

// LOCATE(x, y): where the next PUTS writes.
void LocateStatement(RunState& state, const CountedString& line) {
  TakeArguments(state, line, kLocate);
  const auto [x, y] = Numbers<2>(state);
  CheckRange(state, x, kLocate.Args[0]);
  CheckRange(state, y, kLocate.Args[1]);
  state.PutsColumn = static_cast<uint8_t>(x);
  state.PutsRow = static_cast<uint8_t>(y);
}

// COLOR(colour): the colour of PUTS with one argument.
void ColorStatement(RunState& state, const CountedString& line) {
  TakeArguments(state, line, kColor);
  const auto [color] = Numbers<1>(state);
  CheckRange(state, color, kColor.Args[0]);
  state.CurrentColor = static_cast<uint8_t>(color);
}

// CLS: clears the screen; whatever follows the keyword is not looked at.
void ClsStatement(RunState& state) { console::ClearScreen(state); }

}  // namespace kolu::statements
