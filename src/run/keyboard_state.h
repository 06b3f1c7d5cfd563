// The state of the PC-98 console's keyboard, part of the run state: the last key, the
// special-key flags, the emulated function-key table and the type-ahead buffer. What the console
// does with it (ReadKey, SetFunctionKey ...) is in console/keyboard.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kolu::console {

/// The function-key table as the function-key service keeps it: f.1-f.10 and SHIFT+f.1-f.10
/// (key numbers 1-20) in fields of 16 bytes, then the eleven editing keys (21-31) in fields of
/// 6 bytes. A field holds its text followed by zero bytes.
inline constexpr int kFunctionKeyTableSize = 20 * 16 + 11 * 6;
inline constexpr int kSavedKeyTableSize = 500;
using FunctionKeyTable = std::array<uint8_t, kFunctionKeyTableSize>;

/// Where key `n` (1-31) stands in the table: f.1-SHIFT+f.10 in fields of 16 bytes, the editing
/// keys in fields of 6.
struct KeyField {
  int Offset;
  int Width;
};
KeyField KeyFieldOf(int n);
/// Makes key `n` send `text`: a text longer than the field keeps what fits, and the field's last
/// byte stays zero, ending the text.
void PutKeyField(FunctionKeyTable& table, int n, std::string_view text);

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

}  // namespace kolu::console
