// The statement loop: reads the body line by line, classifies each line and runs it.
#pragma once

#include "language/text_helpers.h"
#include "run/run_state.h"

namespace kolu::engine {

/// A comment line (";" first), a blank line or END: the loop passes over it.
inline bool PassedOver(const CountedString& line) {
  if (line.Length() > 0 && line[0] == ';') return true;
  bool blank = true;
  for (int i = 0; i < line.Length() && blank; ++i) blank = language::IsBlank(line[i]);
  return blank || line == "END";
}

/// Executes the script from the line after BEGIN to the end of the file.
void RunScript(RunState& state);
/// Executes one line of the body (the loop's step 3 for a line already read).
void HandleLine(RunState& state, const CountedString& line);

}  // namespace kolu::engine
