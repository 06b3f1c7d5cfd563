// The keyboard of the PC-98 console: keys read one byte at a time, the editing keys decoded
// from their two-byte codes (FDh and a letter) into the special-key flags, and the emulated
// function-key table that decides which bytes each PC-9801 key sends.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "run/counted_string.h"

namespace kolu {
struct RunState;
}

namespace kolu::console {

using language::CountedString;

/// The function-key table as the function-key service keeps it: f.1-f.10 and SHIFT+f.1-f.10
/// (key numbers 1-20) in fields of 16 bytes, then the eleven editing keys (21-31) in fields of
/// 6 bytes. A field holds its text followed by zero bytes.
inline constexpr int kFunctionKeyTableSize = 20 * 16 + 11 * 6;
inline constexpr int kSavedKeyTableSize = 500;
using FunctionKeyTable = std::array<uint8_t, kFunctionKeyTableSize>;

/// The table at start-up: the texts of the PC-98 MS-DOS console.
FunctionKeyTable DefaultFunctionKeyTable();

/// The result of ReadKey for a decoded special key.
inline constexpr uint8_t kSpecialKey = 0xFF;
/// The byte that introduces the two-byte codes of the editing keys.
inline constexpr uint8_t kSpecialPrefix = 0xFD;

struct Keyboard {
  /// The key that the last interactive routine read.
  uint8_t LastKey = 0;

  // The special-key flags: at most one is raised after ReadKey has decoded a special key.
  bool KeyRollUp = false;        // B
  bool KeyRollDown = false;      // C
  bool KeyIns = false;           // D
  bool KeyDel = false;           // E
  bool KeyUp = false;            // F
  bool KeyLeft = false;          // G
  bool KeyRight = false;         // H
  bool KeyDown = false;          // I
  bool KeyHomeClr = false;       // J
  bool KeyHelp = false;          // K
  bool KeyShiftHomeClr = false;  // L
  bool KeyCode1 = false, KeyCode2 = false, KeyCode3 = false, KeyCode4 = false, KeyCode5 = false;
  bool KeyCode6 = false, KeyCode7 = false, KeyCode8 = false, KeyCode9 = false, KeyCodeA = false;

  /// The function-key table in force.
  FunctionKeyTable KeyTable = DefaultFunctionKeyTable();
  /// Receives the whole table from SaveFunctionKeys and gives it back to RestoreFunctionKeys.
  std::array<uint8_t, kSavedKeyTableSize> SavedKeyTable{};
  /// The type-ahead buffer: bytes of keys pressed and not yet read.
  std::string TypeAhead;
};

/// Waits for a key and returns its byte, or FFh for a special key (FDh and a letter), which
/// raises the flag of that letter. A zero byte never reaches the caller. When no key can come
/// any more (a key script ran out, the input ended), the program ends with a report naming
/// the script line.
uint8_t ReadKey(RunState& state);
/// Sets all 21 special-key flags to false; `LastKey` is not touched.
void ResetKeyFlags(RunState& state);
/// True when a key is waiting; consumes nothing.
bool KeyWaiting(RunState& state);
/// Discards all keys typed ahead.
void FlushKeyboard(RunState& state);
/// Makes key `n` (1-31) send `text`; a text longer than the key's field keeps what fits.
void SetFunctionKey(RunState& state, uint16_t n, const CountedString& text);
/// Makes the eleven editing keys send FDh and their letter B-L.
void InstallEditKeys(RunState& state);
/// Reads the whole function-key table into `SavedKeyTable`.
void SaveFunctionKeys(RunState& state);
/// Writes `SavedKeyTable` back as the whole function-key table.
void RestoreFunctionKeys(RunState& state);

/// The text key `n` (1-31) sends now: its field up to the first zero byte.
std::string FunctionKeyText(const RunState& state, int n);
/// The program is about to wait for a key (or for a key or a time): when none is typed ahead,
/// the watcher of key waits, if any, is told. ReadKey does this itself.
void NoteKeyWait(RunState& state);
/// Blocks until a key is waiting or TickCount reaches `tick`; returns at once when one of the
/// two holds already. The screen is brought to the terminal first.
void WaitForKeyOrTick(RunState& state, uint32_t tick);

/// Saves the function-key table and installs the edit keys; restores the table when it goes,
/// on every way out of the statement.
class EditKeysInstalled {
 public:
  explicit EditKeysInstalled(RunState& state) : state_(state) {
    SaveFunctionKeys(state_);
    InstallEditKeys(state_);
  }
  ~EditKeysInstalled() { RestoreFunctionKeys(state_); }
  EditKeysInstalled(const EditKeysInstalled&) = delete;
  EditKeysInstalled& operator=(const EditKeysInstalled&) = delete;

 private:
  RunState& state_;
};

}  // namespace kolu::console
