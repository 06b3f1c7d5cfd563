// kolu --check: reads scripts without running them and reports, line by line, the errors the
// run would report and what it would pass over in silence. The check reads every line by the
// run's own rules (line ends, the 255-byte cut, sections, label lines, comments, statement
// words), so that what it says never contradicts what the run does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolu::tools {

struct Finding {
  uint32_t Line = 0;  ///< 0 for the file as a whole
  bool Error = false;
  std::string Text;  ///< UTF-8
  friend bool operator==(const Finding&, const Finding&) = default;
};

/// Checks the script file at `path`; the findings in line order.
std::vector<Finding> CheckScript(const std::string& path);

/// One argument as the check reads it: a number with its range, or a text; `Valid` is an
/// argument of that kind that the statement takes (in a script with STRING S and WORD N).
struct ArgumentSketch {
  bool Number = false;
  uint16_t Low = 0, High = 0;
  std::string Valid;
};
/// The arguments of the keyword `word`, as many as it takes at the least (none for CLS, HALT
/// and GETDOSLINE); nothing when the check does not know the word. For tests that hold the
/// check against the statements.
std::optional<std::vector<ArgumentSketch>> ArgumentsOf(std::string_view word);

/// "FILE:LINE: error: text" (or warning), as editors and CI read it.
std::string FormatFinding(const std::string& file, const Finding& finding);

/// kolu --check [--strict] SCRIPT...: prints the findings of every script; returns 0 when
/// there are no errors (and, with --strict, no warnings), 1 otherwise, 2 on a wrong command line.
int CheckMode(const std::vector<std::string>& args);

}  // namespace kolu::tools
