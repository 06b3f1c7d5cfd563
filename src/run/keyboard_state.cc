/*
 * Builds the start-up table of key texts: from an all-zero table, each assignment finds the key's
 * field by its number and writes the text there, so a key left out sends nothing.
 */
#include "run/keyboard_state.h"

#include <algorithm>

#include "host/key_source.h"

namespace kolu::console {

KeyField KeyFieldOf(int n) {
  if (n <= 20) return KeyField{(n - 1) * 16, 16};
  // Key 31 starts at 320 + 10 * 6 = 380, and its 6 bytes end exactly at the table's size of 386.
  return KeyField{20 * 16 + (n - 21) * 6, 6};
}

void PutKeyField(FunctionKeyTable& table, int n, std::string_view text) {
  KeyField field = KeyFieldOf(n);
  // Zeroing the whole field first removes the tail of a longer earlier text.
  std::fill_n(table.begin() + field.Offset, field.Width, 0);
  size_t length = std::min<size_t>(text.size(), static_cast<size_t>(field.Width - 1));
  std::copy_n(text.begin(), length, table.begin() + field.Offset);
}

FunctionKeyTable DefaultFunctionKeyTable() {
  FunctionKeyTable table{};
  // f.1-f.10 send ESC and the letter of their console function; SHIFT+f.1-f.10 send nothing.
  constexpr std::string_view kFunctionLetters = "STUVWEJPQZ";
  for (int i = 0; i < 10; ++i) PutKeyField(table, host::kF1 + i, std::string{'\x1b', kFunctionLetters[i]});
  PutKeyField(table, host::kIns, "\x1bP");
  // The literal is split because D is a hex digit and would otherwise be read as part of the \x1b
  // escape.
  PutKeyField(table, host::kDel,
              "\x1b"
              "D");
  PutKeyField(table, host::kUpArrow, "\x0b");
  PutKeyField(table, host::kLeftArrow, "\x08");
  PutKeyField(table, host::kRightArrow, "\x0c");
  PutKeyField(table, host::kDownArrow, "\x0a");
  PutKeyField(table, host::kHomeClr, "\x1a");
  PutKeyField(table, host::kShiftHomeClr, "\x1e");
  // ROLL UP, ROLL DOWN and HELP send nothing.
  return table;
}

}  // namespace kolu::console
