// Key presses read from the terminal: the input descriptor is polled, never spun on, and its
// bytes go through the terminal key decoder. The terminal session puts the terminal into raw
// mode; this source only reads.
#pragma once

#include <deque>
#include <optional>
#include <string>

#include "host/clock_source.h"
#include "host/key_source.h"

namespace kolu::host {

class TerminalKeySource : public KeySource {
 public:
  /// Reads `fd`; the escape timeout and deadlines are measured on `clock`.
  TerminalKeySource(int fd, ClockSource& clock) : fd_(fd), clock_(clock) {}

  std::optional<KeyPress> TakeKey() override;
  KeyWait WaitForKey(uint64_t deadline) override;
  void DiscardTypedAhead() override;
  KeyEnd EndReason() const override { return KeyEnd::kInputEnded; }

 private:
  /// Reads whatever the descriptor holds now, without blocking.
  void ReadAvailable();
  /// Moves the complete key presses of the bytes read into the ready queue.
  void Decode();

  int fd_;
  ClockSource& clock_;
  std::string bytes_;                     // read, not yet decoded
  std::optional<uint64_t> pendingSince_;  // when the start of a sequence began to wait for more
  std::deque<KeyPress> ready_;
  bool ended_ = false;
};

}  // namespace kolu::host
