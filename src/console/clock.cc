/*
 * Keeps time as a saved count plus the clock-source time it was taken at, so a reading is worked
 * out on demand. Starting or setting the count renews that time; stopping folds the elapsed ticks
 * into the count.
 */
#include "console/clock.h"

#include "host/key_source.h"
#include "run/run_state.h"

namespace kolu::console {

host::ClockSource& ClockSourceOf(RunState& state) { return *state.Host.Clock; }

void ClockInit(RunState& state) {
  state.Clock.Count = 0;
  state.Clock.Mark = ClockSourceOf(state).NowMicros();
}

uint32_t TickCount(RunState& state) {
  Clock& clock = state.Clock;
  if (!clock.Running) return clock.Count;
  // The division drops a part tick: 25 ms after Mark adds 2.
  uint64_t elapsed = (ClockSourceOf(state).NowMicros() - clock.Mark) / kTickMicros;
  return static_cast<uint32_t>(clock.Count + elapsed);
}

void SetTickCount(RunState& state, uint32_t count) {
  state.Clock.Count = count;
  state.Clock.Mark = ClockSourceOf(state).NowMicros();
}

void StartClock(RunState& state) {
  // Moving Mark on a running clock would lose the ticks since the last one.
  if (state.Clock.Running) return;
  state.Clock.Mark = ClockSourceOf(state).NowMicros();
  state.Clock.Running = true;
}

void StopClock(RunState& state) {
  if (!state.Clock.Running) return;
  // Must come before Running is cleared: a stopped clock's TickCount is just the old Count.
  state.Clock.Count = TickCount(state);
  state.Clock.Running = false;
}

uint64_t TickDeadline(RunState& state, uint32_t tick) {
  Clock& clock = state.Clock;
  if (tick <= TickCount(state)) return ClockSourceOf(state).NowMicros();
  if (!clock.Running) return host::kNoDeadline;
  // Counted from Mark, not from now, so part ticks don't add up: Count 5 and tick 8 give Mark plus
  // 30 ms.
  return clock.Mark + static_cast<uint64_t>(tick - clock.Count) * kTickMicros;
}

}  // namespace kolu::console
