// The declaration pass and the label pass over the script file, before any statement runs.
#pragma once

#include "startup/run_state.h"

namespace kolu::engine {

/// Collects the VAR section into the variable tables; a duplicate name ends the program.
void DeclarationPass(RunState& state);
/// Collects the LABEL section, then the line of every label that stands in the body.
void LabelPass(RunState& state);
/// The text up to and including the first semicolon outside quotes; the whole text if none.
CountedString CutAtSemicolon(const CountedString& text);
/// True if the text holds a colon outside quotes (by the quote rule of `CutAtSemicolon`).
bool HasColonOutsideQuotes(const CountedString& text);

}  // namespace kolu::engine
