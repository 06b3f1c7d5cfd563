#include "host/keys/key_recorder.h"

#include <algorithm>

namespace kolu::host {

std::optional<KeyPress> RecordingKeySource::TakeKey() {
  std::optional<KeyPress> press = inner_.TakeKey();
  const uint64_t now = clock_.NowMicros();
  if (!press) {
    lastLook_ = now;
    return press;
  }
  // After a PAUSE that ran out the key comes a tick behind its end; in a PAUSE that waits now,
  // where it came, but never outside the PAUSE.
  const uint64_t earliest = tick_ + (afterPause_ ? 1 : 0);
  uint64_t at = earliest;
  if (pause_ && pauseWaiting_) {
    const uint64_t into = (now - std::min(now, pause_->StartMicros)) / kTickMicros;
    at = std::clamp(pause_->StartTick + into, earliest, pause_->StartTick + pause_->Ticks);
  }
  keys_.push_back(ScriptedKey{at - lastKeyTick_, *press});
  tick_ = lastKeyTick_ = at;
  afterPause_ = pauseWaiting_ = false;
  lastLook_.reset();
  if (taken_) taken_();
  return press;
}

KeyWait RecordingKeySource::WaitForKey(uint64_t deadline) {
  if (deadline == kNoDeadline) {
    // The program waits for as long as the key takes: its moment does not matter.
    pauseWaiting_ = false;
    KeyWait result = inner_.WaitForKey(deadline);
    lastLook_.reset();
    return result;
  }
  // A PAUSE waits: a new one when the deadline is new; the same after a signal or a key that
  // sent nothing. It began just before the program's last look for a key (the look that ends a
  // PAUSE before may come shortly before its start), and lasts the whole ticks from there to
  // the deadline, as the PAUSE counts them.
  if (!pause_ || pause_->Deadline != deadline) {
    const uint64_t start = lastLook_.value_or(clock_.NowMicros());
    const uint64_t ticks = deadline > start ? (deadline - start + kTickMicros - 1) / kTickMicros : 0;
    pause_ = Pause{deadline, start, tick_, std::max<uint64_t>(ticks, 1)};
  }
  pauseWaiting_ = true;
  KeyWait result = inner_.WaitForKey(deadline);
  if (result == KeyWait::kDeadline) {
    tick_ = pause_->StartTick + pause_->Ticks;
    afterPause_ = true;
    pauseWaiting_ = false;
    pause_.reset();
    lastLook_.reset();
  }
  return result;
}

}  // namespace kolu::host
