// The time the program waits on: a monotonic clock in microseconds. The real clock is the
// host's monotonic clock; the virtual clock of a key script moves only when the program waits.
#pragma once

#include <cstdint>

namespace kolu::host {

/// One tick of the script's clock (PAUSE, the key script's waits), in microseconds: 10 ms.
inline constexpr uint64_t kTickMicros = 10000;

class ClockSource {
 public:
  virtual ~ClockSource() = default;
  /// The time now, in microseconds from an arbitrary start.
  virtual uint64_t NowMicros() = 0;
  /// Blocks until the clock reads at least `micros`; sleeps, never spins.
  virtual void SleepUntil(uint64_t micros) = 0;
};

/// The host's monotonic clock; waits block in ppoll with a timeout.
class RealClock : public ClockSource {
 public:
  uint64_t NowMicros() override;
  void SleepUntil(uint64_t micros) override;
};

/// A clock that stands still until someone waits on it: a wait takes no real time and moves
/// the clock to its end.
class VirtualClock : public ClockSource {
 public:
  uint64_t NowMicros() override { return now_; }
  void SleepUntil(uint64_t micros) override {
    if (micros > now_) now_ = micros;
  }

 private:
  uint64_t now_ = 0;
};

}  // namespace kolu::host
