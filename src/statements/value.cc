// The value statements: INC and DEC change a numeric variable in place; ENV, CUT, LENGTH and
// GETDOSLINE deliver the value of an assignment; PAUSE waits for a time or for a key.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/clock.h"
#include "console/keyboard.h"
#include "console/text_screen.h"
#include "host/disk/dos_names.h"
#include "host/environment.h"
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

// An environment name is cut to this many bytes before the lookup.
constexpr int kEnvNameLength = 31;

// Adds `direction` times the step to the WORD or INT variable that argument 1 names, in 16 bits.
void StepVariable(RunState& state, const CountedString& line, int direction) {
  const int count = TakeArguments(state, line, direction > 0 ? forms::kInc : forms::kDec);
  const CountedString name = UpperCase(state.ArgSlots[1]);
  bool isWord = FindWordVar(state, name);
  bool isInt = !isWord && FindIntVar(state, name);
  if (!isWord && !isInt) run::SyntaxError(state);
  uint16_t step = 1;
  if (count == 2) {
    std::optional<uint16_t> number = ReadNumber(UpperCase(state.ArgSlots[2]));
    if (!number) run::SyntaxError(state);
    step = *number;
  }
  uint16_t delta = static_cast<uint16_t>(direction > 0 ? step : -step);
  if (isWord) {
    uint16_t& value = state.WordVars.Values[state.FoundWordVar];
    value = static_cast<uint16_t>(value + delta);
  } else {
    int16_t& value = state.IntVars.Values[state.FoundIntVar];
    value = static_cast<int16_t>(static_cast<uint16_t>(value) + delta);
  }
}

// The environment lookup: the name cut to 31 bytes and its ASCII letters upper-cased (both bytes
// of a Shift-JIS character kept), "=" appended; the rest of the first entry that begins so.
CountedString LookUpEnvironment(RunState& state, const CountedString& name) {
  std::string key = host::UpperDosName(name.View().substr(0, kEnvNameLength));
  key += '=';
  for (const std::string& entry : state.Host.Environment->Entries()) {
    if (entry.compare(0, key.size(), key) == 0) return CountedString(std::string_view(entry).substr(key.size()));
  }
  return CountedString();
}

}  // namespace

// INC(name) or INC(name, step): adds the step, 1 when none is given, to a WORD or INT variable.
void IncStatement(RunState& state, const CountedString& line) { StepVariable(state, line, +1); }

// DEC(name) or DEC(name, step): subtracts the step, 1 when none is given.
void DecStatement(RunState& state, const CountedString& line) { StepVariable(state, line, -1); }

// S = ENV(name): the value of an environment variable, empty when it is not set.
CountedString EnvStatement(RunState& state, const CountedString& rightPart) {
  TakeArguments(state, rightPart, forms::kEnv);
  const CountedString argument = state.ArgSlots[1];
  return LookUpEnvironment(state, ConcatenationFirstText(state, argument));
}

// S = CUT(source, start, count): count bytes of the source from byte position start.
CountedString CutStatement(RunState& state, const CountedString& rightPart) {
  TakeArguments(state, rightPart, forms::kCut);
  const CountedString source = state.ArgSlots[1];
  const CountedString startText = state.ArgSlots[2];
  const CountedString countText = state.ArgSlots[3];
  uint16_t start = EvalNumber(state, startText);
  uint16_t count = EvalNumber(state, countText);
  CheckRange(state, start, forms::kCut.Args[1]);
  CheckRange(state, count, forms::kCut.Args[2]);
  // A quoted literal gives its own text, as it does for LENGTH and ENV.
  const CountedString text = VariableFirstText(state, source);
  if (start > text.Length()) return CountedString();
  return CountedString(text.View().substr(start - 1, count));
}

// N = LENGTH(source): the length of the source text in bytes.
uint16_t LengthStatement(RunState& state, const CountedString& line) {
  TakeArguments(state, line, forms::kLength);
  const CountedString argument = state.ArgSlots[1];
  return static_cast<uint16_t>(ConcatenationFirstText(state, argument).Length());
}

// N = GETDOSLINE: the bottom row of the DOS console's scrolling area, its work byte 0060:0112.
uint16_t GetDosLineStatement(RunState& state) { return state.Screen.DosBottomRow; }

// PAUSE(ticks): waits ticks + 1 ticks of 10 ms or until a key is waiting, which stays unread;
// PAUSE(0) waits for a key and reads it into LastKey.
void PauseStatement(RunState& state, const CountedString& line) {
  TakeArguments(state, line, forms::kPause);
  const CountedString argument = state.ArgSlots[1];
  uint16_t ticks = 0;
  if (FindWordVar(state, UpperCase(argument))) {
    ticks = state.WordVars.Values[state.FoundWordVar];
  } else if (std::optional<uint16_t> number = ReadNumber(argument)) {
    ticks = *number;
  }
  console::SetTickCount(state, 0);
  console::ClockRunning clock(state);
  if (ticks == 0) {
    state.Keyboard.LastKey = console::ReadKey(state);
    return;
  }
  console::SetTickCount(state, 0);
  console::NoteKeyWait(state);
  const uint32_t end = static_cast<uint32_t>(ticks) + 1;
  for (;;) {
    if (console::KeyWaiting(state)) break;
    if (console::TickCount(state) > ticks) break;
    console::WaitForKeyOrTick(state, end);
  }
}

}  // namespace kolu::statements
