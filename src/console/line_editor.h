// The one-line input field behind INPUT: single-byte and Shift-JIS text edited in place with
// the cursor keys, INS, DEL, HOME/CLR and BS.
#pragma once

#include <cstdint>

#include "run/counted_string.h"

namespace kolu {
struct RunState;
}

namespace kolu::console {

using language::CountedString;

/// The edit buffer holds this many bytes; a longer starting text is cut to them.
inline constexpr int kEditBufferCapacity = 90;

/// Shows a field of `maxlen` cells (1-79) at (x, y) holding `initial`, lets the user edit it
/// with the hardware cursor shown, and returns the edited text on RETURN (or on the key that
/// raises `KeyCode3`), the starting text unchanged on ESC. The editing keys reach it through
/// their special-key flags, so the caller installs the edit keys around the call. Afterwards
/// the cursor is hidden, `LastKey` is 0 and the flags are clear (but `KeyCode3` if it ended
/// the edit).
CountedString EditLine(RunState& state, uint16_t x, uint16_t y, uint16_t maxlen, const CountedString& initial);

}  // namespace kolu::console
