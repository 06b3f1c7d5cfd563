// The state of the elapsed-time clock, part of the run state; what the console does with it
// (StartClock, StopClock, TickCount) is in console/clock.h.
#pragma once

#include <cstdint>

#include "host/clock_source.h"

namespace kolu::console {

using host::kTickMicros;

struct Clock {
  bool Running = false;
  /// The count at `Mark`; while the clock runs, every 10 ms since `Mark` adds one.
  uint32_t Count = 0;
  uint64_t Mark = 0;
};

}  // namespace kolu::console
