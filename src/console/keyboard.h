// The keyboard of the PC-98 console: keys read one byte at a time, the editing keys decoded
// from their two-byte codes (FDh and a letter) into the special-key flags, and the emulated
// function-key table that decides which bytes each PC-9801 key sends.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "run/counted_string.h"
#include "run/keyboard_state.h"

namespace kolu {
struct RunState;
}

namespace kolu::console {

using language::CountedString;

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
