// The terminal key decoder: bytes a terminal sends in, one PC-9801 key press (or "need more")
// out. It holds no state; the reader keeps the bytes and tells it when no more will come.
#pragma once

#include <cstddef>
#include <string_view>

#include "host/key_source.h"

namespace kolu::host {

/// How long a lone ESC waits for the rest of an escape sequence before it counts as the ESC
/// key, in microseconds.
inline constexpr uint64_t kEscapeTimeoutMicros = 40000;

enum class DecodeStatus {
  kNeedMore,  ///< the bytes are the start of a longer sequence: read more, or decode again
              ///< with `final` once the escape timeout has passed
  kPress,     ///< `Press` is a key press made of the first `Consumed` bytes
  kNothing,   ///< the first `Consumed` bytes make no key (an unknown sequence, a character
              ///< without a Shift-JIS form, broken UTF-8): they are dropped
};

struct DecodedKey {
  DecodeStatus Status = DecodeStatus::kNeedMore;
  size_t Consumed = 0;
  KeyPress Press;
};

/// Decodes the first key of `bytes` (not empty). With `final`, no more bytes will follow in
/// time: an incomplete escape sequence gives the ESC key alone, an incomplete character is
/// dropped.
DecodedKey DecodeTerminalKey(std::string_view bytes, bool final);

}  // namespace kolu::host
