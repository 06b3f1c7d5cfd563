// --record: a key source that hands on the keys of another and keeps each key the program
// takes, with the wait a key script needs to bring it at the same point of the run.
//
// A key script's keys come on a virtual clock that moves only while the program waits (see
// host/key_script.h), and a key is taken when the program next looks once it is due. Where the
// program waited without a time limit, the moment a key came changes nothing, and the key is
// kept without a wait. A timed PAUSE is where the moment matters: a key that came while it
// waited ended it early, one that came after it had run out did not. So the recorder follows
// the virtual clock a replay would have: it advances by the whole length of a PAUSE that ran
// out, and a key taken while a PAUSE waits falls inside that PAUSE's length, one taken after it
// behind its end.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "host/clock_source.h"
#include "host/key_source.h"
#include "host/keys/key_script.h"

namespace kolu::host {

class RecordingKeySource : public KeySource {
 public:
  /// Hands on the keys of `inner`, whose waits are measured on `clock`; `taken` is told after
  /// each key the program takes.
  RecordingKeySource(KeySource& inner, ClockSource& clock, std::function<void()> taken = {})
      : inner_(inner), clock_(clock), taken_(std::move(taken)) {}

  std::optional<KeyPress> TakeKey() override;
  KeyWait WaitForKey(uint64_t deadline) override;
  void DiscardTypedAhead() override { inner_.DiscardTypedAhead(); }
  KeyEnd EndReason() const override { return inner_.EndReason(); }

  /// The keys taken so far, as a key script would bring them.
  const std::vector<ScriptedKey>& Keys() const { return keys_; }

 private:
  // A timed wait: the PAUSE it belongs to, told apart by its deadline.
  struct Pause {
    uint64_t Deadline = 0;     // on `clock`
    uint64_t StartMicros = 0;  // on `clock`: the program's first look at the keys in it
    uint64_t StartTick = 0;    // on the replay's clock
    uint64_t Ticks = 0;        // its length
  };

  KeySource& inner_;
  ClockSource& clock_;
  std::function<void()> taken_;
  std::vector<ScriptedKey> keys_;
  // The replay's clock, in ticks: where it stands now, and where it stood at the last key.
  uint64_t tick_ = 0;
  uint64_t lastKeyTick_ = 0;
  // A PAUSE has run out since the last key: the next key must come after its end.
  bool afterPause_ = false;
  // When the program last looked for a key and found none.
  std::optional<uint64_t> lastLook_;
  std::optional<Pause> pause_;
  bool pauseWaiting_ = false;  // the program is in pause_ now
};

}  // namespace kolu::host
