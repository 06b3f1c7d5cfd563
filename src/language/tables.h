// Lookups in the variable and label tables. A lookup compares names exactly, scans every entry
// in use and, on success, leaves the highest matching entry number in the table's Found index.
#pragma once

#include "run/run_state.h"

namespace kolu::language {

bool FindStringVar(RunState& state, const CountedString& name);
bool FindWordVar(RunState& state, const CountedString& name);
bool FindIntVar(RunState& state, const CountedString& name);
bool FindLabel(RunState& state, const CountedString& name);

/// Stores a text into the STRING value of `entry` (cut to 127 bytes).
inline void StoreString(RunState& state, int entry, const CountedString& value) {
  state.StringVars.Values[entry] = value;
}

}  // namespace kolu::language
