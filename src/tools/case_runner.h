// kolu --test CASE...: runs script cases, each a folder that names a script, its drives, its
// keys and what the run must leave behind, and reports what differed.
#pragma once

#include <string>
#include <vector>

namespace kolu::tools {

/// Returns 0 when every case passed, 1 when one failed, 2 on a wrong command line. Each case runs
/// in `environment` ("NAME=value" entries) without its KOLU_ settings, plus the case's own.
int TestMode(const std::vector<std::string>& args, const std::vector<std::string>& environment);

}  // namespace kolu::tools
