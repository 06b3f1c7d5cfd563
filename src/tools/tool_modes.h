// The script author's tools as the command line reaches them: kolu --check, --render and
// --test instead of a run.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kolu::tools {

/// When the first argument names a tool, runs it over the rest and returns its exit code;
/// otherwise nothing. `args` come without the program's name.
std::optional<int> RunToolMode(const std::vector<std::string>& args, const std::vector<std::string>& environment);

}  // namespace kolu::tools
