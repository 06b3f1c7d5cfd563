// The elapsed-time clock: `TickCount` grows by one every 10 ms between StartClock and
// StopClock. The time comes from the run's clock source: the host's monotonic clock, or the
// virtual clock of a key script.
#pragma once

#include <cstdint>

#include "host/clock_source.h"
#include "run/clock_state.h"

namespace kolu {
struct RunState;
}

namespace kolu::console {

/// TickCount := 0. Called once by start-up.
void ClockInit(RunState& state);
/// Starts the count of 10 ms ticks from where TickCount stands.
void StartClock(RunState& state);
/// Stops the count; TickCount keeps the count it reached.
void StopClock(RunState& state);
/// The count of 10 ms ticks.
uint32_t TickCount(RunState& state);
/// TickCount := count; a running clock counts on from it.
void SetTickCount(RunState& state, uint32_t count);

/// The run's clock source.
host::ClockSource& ClockSourceOf(RunState& state);
/// The clock-source time at which TickCount reaches `tick`; kNoDeadline when the clock is
/// stopped below it.
uint64_t TickDeadline(RunState& state, uint32_t tick);

/// Stops the clock on every way out of a wait.
class ClockRunning {
 public:
  explicit ClockRunning(RunState& state) : state_(state) { StartClock(state_); }
  ~ClockRunning() { StopClock(state_); }
  ClockRunning(const ClockRunning&) = delete;
  ClockRunning& operator=(const ClockRunning&) = delete;

 private:
  RunState& state_;
};

}  // namespace kolu::console
