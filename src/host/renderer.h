// What shows the text screen on the user's terminal.
#pragma once

namespace kolu::console {
struct TextScreen;
}

namespace kolu::host {

class Renderer {
 public:
  virtual ~Renderer() = default;
  /// Brings the terminal up to the screen's planes and cursor, sending only what changed.
  virtual void Present(const console::TextScreen& screen) = 0;
};

}  // namespace kolu::host
