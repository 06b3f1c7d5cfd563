// The declaration pass and the label pass over the script file, before any statement runs.
#pragma once

#include "run/run_state.h"

namespace kolu::engine {

/// Collects the VAR section into the variable tables; a duplicate name ends the program.
void DeclarationPass(RunState& state);
/// Collects the LABEL section, then the line of every label that stands in the body.
void LabelPass(RunState& state);

}  // namespace kolu::engine
