#include "host/keys/key_recorder.h"

#include <gtest/gtest.h>

#include <deque>

namespace kolu::host {
namespace {

// A terminal as the recorder meets it: the test says when a key arrives and when a wait is
// cut short by a signal; the clock is the test's.
class FakeTerminal : public KeySource {
 public:
  explicit FakeTerminal(VirtualClock& clock) : clock_(clock) {}
  std::optional<KeyPress> TakeKey() override {
    if (keys_.empty() || keys_.front().first > clock_.NowMicros()) return std::nullopt;
    KeyPress press = keys_.front().second;
    keys_.pop_front();
    return press;
  }
  KeyWait WaitForKey(uint64_t deadline) override {
    if (signalAt_ != 0 && signalAt_ < deadline && (keys_.empty() || signalAt_ < keys_.front().first)) {
      clock_.SleepUntil(signalAt_);
      signalAt_ = 0;
      return KeyWait::kInterrupted;
    }
    if (!keys_.empty() && keys_.front().first <= deadline) {
      clock_.SleepUntil(keys_.front().first);
      return KeyWait::kKeyArrived;
    }
    clock_.SleepUntil(deadline);
    return KeyWait::kDeadline;
  }
  void DiscardTypedAhead() override {}
  KeyEnd EndReason() const override { return KeyEnd::kInputEnded; }

  std::deque<std::pair<uint64_t, KeyPress>> keys_;
  uint64_t signalAt_ = 0;

 private:
  VirtualClock& clock_;
};

// A PAUSE(n) as the program waits in it: looks, waits until the deadline or a key, looks again
// after a signal; true when a key ended it.
bool Pause(KeySource& keys, VirtualClock& clock, uint64_t ticks) {
  const uint64_t deadline = clock.NowMicros() + (ticks + 1) * kTickMicros;
  for (;;) {
    if (std::optional<KeyPress> press = keys.TakeKey()) return true;
    if (clock.NowMicros() >= deadline) return false;
    keys.WaitForKey(deadline);
  }
}

uint64_t Ticks(uint64_t n) { return n * kTickMicros; }

TEST(RecordingKeySource, ASignalInAPauseKeepsItOnePause) {
  VirtualClock clock;
  FakeTerminal terminal(clock);
  RecordingKeySource recorder(terminal, clock);
  // PAUSE(40) cut short by a signal at tick 10 runs out at 41; the key comes at tick 60.
  terminal.signalAt_ = Ticks(10);
  terminal.keys_.push_back({Ticks(60), KeyPress::Text("a")});
  EXPECT_FALSE(Pause(recorder, clock, 40));
  recorder.WaitForKey(kNoDeadline);
  ASSERT_TRUE(recorder.TakeKey());
  // A second PAUSE(40) with a signal at tick 65, ended by a key at tick 80.
  terminal.signalAt_ = Ticks(65);
  terminal.keys_.push_back({Ticks(80), KeyPress::Text("b")});
  EXPECT_TRUE(Pause(recorder, clock, 40));
  ASSERT_EQ(recorder.Keys().size(), 2u);
  EXPECT_EQ(recorder.Keys()[0].WaitTicks, 42u);  // behind the one PAUSE's 41 ticks
  EXPECT_EQ(recorder.Keys()[1].WaitTicks, 20u);  // 20 ticks into the second PAUSE
}

}  // namespace
}  // namespace kolu::host
