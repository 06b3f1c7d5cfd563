#include "host/clock_source.h"

#include <poll.h>
#include <time.h>

#include "host/signals/ending_signals.h"

namespace kolu::host {

uint64_t RealClock::NowMicros() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

void RealClock::SleepUntil(uint64_t micros) {
  // ppoll without descriptors is a sleep with a fine timeout; a signal only shortens one round.
  // A signal that asks the run to end cuts the sleep short: the run ends at its next line.
  for (uint64_t now = NowMicros(); now < micros && PendingEndingSignal() == 0; now = NowMicros()) {
    uint64_t left = micros - now;
    timespec timeout{static_cast<time_t>(left / 1000000u), static_cast<long>(left % 1000000u) * 1000};
    ppoll(nullptr, 0, &timeout, nullptr);
  }
}

}  // namespace kolu::host
