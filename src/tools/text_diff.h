// A unified diff of two texts, line by line, as `diff -u` shows one.
#pragma once

#include <string>

namespace kolu::tools {

/// The hunks that turn `before` into `after`, with three lines of context, under the headers
/// "--- `beforeName`" and "+++ `afterName`"; empty text when the two are equal.
std::string UnifiedDiff(const std::string& before, const std::string& after, const std::string& beforeName,
                        const std::string& afterName);

}  // namespace kolu::tools
