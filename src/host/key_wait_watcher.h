// Told each time the program wants a key, with the screen the person sees while it waits: the
// seam through which a screen can be kept at every question.
#pragma once

#include <cstdint>

namespace kolu::console {
struct TextScreen;
}

namespace kolu::host {

class KeyWaitWatcher {
 public:
  virtual ~KeyWaitWatcher() = default;
  /// The program wants a key at script line `line` and none is typed ahead.
  virtual void KeyWanted(const console::TextScreen& screen, uint32_t line) = 0;
};

}  // namespace kolu::host
