/*
 * Picks a tool by the first argument alone and passes its exit code back; an empty result means
 * that no tool was named.
 */
#include "tools/tool_modes.h"

#include <cstdio>

#include "tools/case_runner.h"
#include "tools/screen_html.h"
#include "tools/script_check.h"

namespace kolu::tools {

std::optional<int> RunToolMode(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
  if (args.empty()) return std::nullopt;
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "--check") return CheckMode(rest);
  if (args[0] == "--test") return TestMode(rest, environment);
  if (args[0] == "--render") {
    // A missing or extra name prints the usage and returns 64 before anything is rendered.
    if (rest.size() != 1) {
      std::fprintf(stderr, "Usage: kolu --render DUMP > screen.html\n");
      return 64;
    }
    return RenderMode(rest[0]);
  }
  return std::nullopt;
}

}  // namespace kolu::tools
