// Where key presses come from: the terminal, or a key script. A source delivers key presses;
// the keyboard of the console turns a press of a table key into the bytes that key's entry of
// the function-key table holds, at the moment the program reads it.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace kolu::host {

/// Key numbers of the PC-9801 function-key service: the keys whose texts the function-key
/// table decides.
enum KeyNumber : uint8_t {
  kNoKeyNumber = 0,
  kF1 = 1,        // f.1 .. f.10 are 1 .. 10
  kShiftF1 = 11,  // SHIFT+f.1 .. SHIFT+f.10 are 11 .. 20
  kRollUp = 21,
  kRollDown = 22,
  kIns = 23,
  kDel = 24,
  kUpArrow = 25,
  kLeftArrow = 26,
  kRightArrow = 27,
  kDownArrow = 28,
  kHomeClr = 29,
  kHelp = 30,
  kShiftHomeClr = 31,
};
inline constexpr int kLastKeyNumber = 31;

/// Presses that are no key of the PC-9801. kChangeDisk puts a disk of a set into its drive at
/// that point of the run: its Bytes are the drive letter and the disk's number from 1 ("A2"),
/// from a key script's "disk:A=2" or the chooser of disks. kDiskChooser is the terminal's F12,
/// which no PC-98 key stands for: it opens the chooser, and sends nothing to the program.
inline constexpr uint8_t kChangeDisk = 0x40;
inline constexpr uint8_t kDiskChooser = 0x41;

/// One key press: a key of the function-key table, or the bytes of an ordinary key (one
/// character, in Shift-JIS).
struct KeyPress {
  uint8_t Key = kNoKeyNumber;
  std::string Bytes;

  static KeyPress TableKey(uint8_t key) { return KeyPress{key, {}}; }
  static KeyPress Text(std::string bytes) { return KeyPress{kNoKeyNumber, std::move(bytes)}; }
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

/// Times are the clock source's microseconds; this deadline never comes.
inline constexpr uint64_t kNoDeadline = std::numeric_limits<uint64_t>::max();

enum class KeyWait {
  kKeyArrived,   ///< a key press can be taken
  kDeadline,     ///< the deadline has come and no key has arrived
  kInterrupted,  ///< a signal woke the wait; the caller may refresh the screen and wait again
  kNoMoreKeys,   ///< no key will ever arrive (the input ended, or the key script ran out)
};

enum class KeyEnd {
  kScriptRanOut,  ///< a key script has no key left
  kInputEnded,    ///< the terminal input reached its end
};

class KeySource {
 public:
  virtual ~KeySource() = default;
  /// Takes a key press that has arrived, without waiting.
  virtual std::optional<KeyPress> TakeKey() = 0;
  /// Blocks until a key press has arrived or the clock source reaches `deadline`. Waiting
  /// without a deadline when no key can come returns kNoMoreKeys at once; with a deadline
  /// the time still passes.
  virtual KeyWait WaitForKey(uint64_t deadline) = 0;
  /// Discards what has been typed ahead and not taken yet.
  virtual void DiscardTypedAhead() = 0;
  /// Why no key will come, once WaitForKey has said so.
  virtual KeyEnd EndReason() const = 0;
};

}  // namespace kolu::host
