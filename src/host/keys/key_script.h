// Scripted keyboard input (KOLU_KEYS) and the source that types it on a virtual clock.
//
// A key script is a list of tokens separated by blanks:
//   Enter Esc Bs Tab Space               the byte of that key (0Dh 1Bh 08h 09h 20h)
//   Up Down Left Right Ins Del Home ShiftHome Help RollUp RollDown F1 .. F10
//   ShiftF1 .. ShiftF10                  that key of the function-key table: it sends what
//                                        the table holds for it when the program reads it
//   "text"                               each character typed as one key, in Shift-JIS
//   a single character                   that character typed
//   0xNN                                 the raw byte NN
//   wait:N                               N ticks of 10 ms pass before the next key arrives
// Names and "wait:" are accepted in any case. A text runs to the next quote, blanks
// included; the quote itself is typed with 0x22.
//
// A scripted key is pressed when the program next looks at the keyboard once its wait has
// passed; a wait counts from the press of the key before it. The clock is virtual: a wait
// takes no real time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/clock_source.h"
#include "host/host_services.h"
#include "host/key_source.h"

namespace kolu::host {

/// One key of a key script, with the ticks that pass before it arrives.
struct ScriptedKey {
  uint64_t WaitTicks = 0;
  KeyPress Press;
  friend bool operator==(const ScriptedKey&, const ScriptedKey&) = default;
};

struct KeyScript {
  std::vector<ScriptedKey> Keys;
  /// Empty when the script is sound; otherwise what is wrong with it, in UTF-8.
  std::string Error;
};

/// Reads a key script (UTF-8 text). Waits after the last key are dropped: no key follows them.
KeyScript ParseKeyScript(std::string_view text);

/// Writes keys as a key script that ParseKeyScript reads back as the same keys: names for the
/// special keys, quoted text for typed characters (the quote itself as 0x22), 0xNN for other
/// bytes, "wait:N" before a key that waits. A line ends after each Enter.
std::string KeyScriptText(const std::vector<ScriptedKey>& keys);

/// Types the keys of a key script on a virtual clock.
class ScriptKeySource : public KeySource {
 public:
  ScriptKeySource(std::vector<ScriptedKey> keys, VirtualClock& clock) : keys_(std::move(keys)), clock_(clock) {}

  std::optional<KeyPress> TakeKey() override;
  KeyWait WaitForKey(uint64_t deadline) override;
  /// A scripted key is never typed ahead: nothing is discarded.
  void DiscardTypedAhead() override {}
  KeyEnd EndReason() const override { return KeyEnd::kScriptRanOut; }

  /// The keys not yet taken.
  size_t KeysLeft() const { return keys_.size() - next_; }

 private:
  uint64_t NextDue() const { return lastPress_ + keys_[next_].WaitTicks * kTickMicros; }

  std::vector<ScriptedKey> keys_;
  VirtualClock& clock_;
  size_t next_ = 0;
  uint64_t lastPress_ = 0;
};

/// A key script with its virtual clock, ready to be given to a run (tests and the real host).
class ScriptedKeys {
 public:
  /// `script` must be sound (see ParseKeyScript); a faulty one throws std::invalid_argument.
  explicit ScriptedKeys(std::string_view script);
  explicit ScriptedKeys(std::vector<ScriptedKey> keys) : source_(std::move(keys), clock_) {}
  ScriptedKeys(const ScriptedKeys&) = delete;
  ScriptedKeys& operator=(const ScriptedKeys&) = delete;

  /// Makes these keys and this clock the run's key and clock sources.
  void Attach(HostServices& services) {
    services.Keys = &source_;
    services.Clock = &clock_;
  }
  ScriptKeySource& Source() { return source_; }
  VirtualClock& Clock() { return clock_; }

 private:
  VirtualClock clock_;
  ScriptKeySource source_;
};

}  // namespace kolu::host
