/*
 * Runs the four name lookups through one template, Find, which gets the names, the count in use
 * and the Found index of one table. A miss leaves that index at its earlier value, so a caller
 * must test the result before using it.
 */
#include "language/tables.h"

namespace kolu::language {
namespace {

// The scan never stops early: with equal names the highest entry number is found.
template <typename Names>
bool Find(const Names& names, uint8_t count, const CountedString& name, uint8_t& found) {
  bool result = false;
  for (int entry = 0; entry < count; ++entry) {
    if (names[entry] == name) {
      result = true;
      // entry is below count, itself a uint8_t, so the cast loses nothing.
      found = static_cast<uint8_t>(entry);
    }
  }
  return result;
}

}  // namespace

bool FindStringVar(RunState& state, const CountedString& name) {
  return Find(state.StringVars.Names, state.StringVarCount, name, state.FoundStringVar);
}
bool FindWordVar(RunState& state, const CountedString& name) {
  return Find(state.WordVars.Names, state.WordVarCount, name, state.FoundWordVar);
}
bool FindIntVar(RunState& state, const CountedString& name) {
  return Find(state.IntVars.Names, state.IntVarCount, name, state.FoundIntVar);
}
bool FindLabel(RunState& state, const CountedString& name) {
  return Find(state.Labels.Names, state.LabelCount, name, state.FoundLabel);
}

}  // namespace kolu::language
