#include "console/text_screen.h"

#include "host/renderer.h"
#include "run/reporters.h"
#include "run/run_state.h"

namespace kolu::console {

void ClearScreen(RunState& state) { run::WriteDos(state, "\x1b[2J"); }

void PresentScreen(RunState& state) { state.Host.Renderer->Present(state.Screen); }

}  // namespace kolu::console
