// What shows the text screen on the user's terminal.
#pragma once

#include <functional>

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

/// Where the chooser of disks is drawn: the terminal, over the screen the program last showed,
/// never into the program's own planes.
class OverlaySurface {
 public:
  virtual ~OverlaySurface() = default;
  /// Shows the last screen with `draw` applied to a copy of it.
  virtual void ShowOver(const std::function<void(console::TextScreen&)>& draw) = 0;
  /// Shows the last screen as it is.
  virtual void ShowPlain() = 0;
};

}  // namespace kolu::host
