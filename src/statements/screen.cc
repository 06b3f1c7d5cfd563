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
#include "statements/statements.h"

namespace kolu::statements {

using namespace language;

namespace {

constexpr uint16_t kMaxX = 80;
constexpr uint16_t kMaxY = 50;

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

void CheckRange(RunState& state, uint16_t value, uint16_t low, uint16_t high, std::string_view subject) {
  if (value < low || value > high) run::RangeError(state, subject);
}

// The text that PRINT and PUTS show: numeric variables are shown in decimal.
CountedString TextArgument(RunState& state, const CountedString& argument) {
  return StrictText(state, argument, NumberVariables::kShown);
}

}  // namespace

// PRINT(x, y, colour, text): writes the text at (x, y) in the colour.
void PrintStatement(RunState& state, const CountedString& line) {
  TakeArguments(state, line, 4);
  const CountedString textArgument = state.ArgSlots[4];
  const auto [x, y, color] = Numbers<3>(state);
  CheckRange(state, x, 0, kMaxX, run::kSubjectX);
  CheckRange(state, y, 0, kMaxY, run::kSubjectY);
  CheckRange(state, color, 1, 7, run::kSubjectColor);
  const CountedString text = TextArgument(state, textArgument);
  state.Screen.PutText(x, y, text, static_cast<uint8_t>(color));
}

// PUTS(text) or PUTS(text, colour): writes the text at the PUTS position, then moves it one
// row down.
void PutsStatement(RunState& state, const CountedString& line) {
  const int count = TakeArguments(state, line, 1, 2);
  const CountedString textArgument = state.ArgSlots[1];
  uint8_t color = state.CurrentColor;
  if (count == 2) {
    const CountedString colorArgument = state.ArgSlots[2];
    const uint16_t value = EvalNumber(state, colorArgument);
    CheckRange(state, value, 1, 7, run::kSubjectColor);
    CheckRange(state, state.PutsRow, 0, kMaxY, run::kSubjectInnerY);
    color = static_cast<uint8_t>(value);
  }
  const CountedString text = TextArgument(state, textArgument);
  state.Screen.PutText(state.PutsColumn, state.PutsRow, text, color);
  ++state.PutsRow;
}

// BOX(x, y, height, length, colour): a rounded frame over length + 1 columns and height + 1
// rows; colour 0 erases it.
void BoxStatement(RunState& state, const CountedString& line) {
  TakeArguments(state, line, 5);
  const auto [x, y, height, length, color] = Numbers<5>(state);
  CheckRange(state, x, 0, kMaxX, run::kSubjectX);
  CheckRange(state, y, 0, kMaxY, run::kSubjectY);
  CheckRange(state, height, 2, 40, run::kSubjectHeight);
  CheckRange(state, length, 2, 79, run::kSubjectLength);
  CheckRange(state, color, 0, 7, run::kSubjectColor);
  state.Screen.DrawFrame(x, y, height, length, static_cast<uint8_t>(color));
}

// LOCATE(x, y): where the next PUTS writes.
void LocateStatement(RunState& state, const CountedString& line) {
  TakeArguments(state, line, 2);
  const auto [x, y] = Numbers<2>(state);
  CheckRange(state, x, 0, kMaxX, run::kSubjectX);
  CheckRange(state, y, 0, kMaxY, run::kSubjectY);
  state.PutsColumn = static_cast<uint8_t>(x);
  state.PutsRow = static_cast<uint8_t>(y);
}

// COLOR(colour): the colour of PUTS with one argument.
void ColorStatement(RunState& state, const CountedString& line) {
  TakeArguments(state, line, 1);
  const auto [color] = Numbers<1>(state);
  CheckRange(state, color, 1, 7, run::kSubjectColor);
  state.CurrentColor = static_cast<uint8_t>(color);
}

// CLS: clears the screen; whatever follows the keyword is not looked at.
void ClsStatement(RunState& state) { console::ClearScreen(state); }

}  // namespace kolu::statements
