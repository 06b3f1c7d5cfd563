// The run's text screen as the console shows it: cleared through the DOS console, brought to
// the terminal before every wait. The planes themselves are in run/screen_planes.h.
#pragma once

#include "run/screen_planes.h"

namespace kolu {
struct RunState;
}

namespace kolu::console {

/// Clears the screen through the DOS console (ESC "[2J").
void ClearScreen(RunState& state);
/// Sends what changed on the screen to the terminal; nothing when there is no renderer.
/// Called before every wait for a key or for time, and at the end of the program.
void PresentScreen(RunState& state);

}  // namespace kolu::console
