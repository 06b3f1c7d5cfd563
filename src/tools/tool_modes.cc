/*
 * Picks the tool by the first argument and passes on its exit code; no value tells the caller that
 * no tool was named.
 */
#include "tools/tool_modes.h"

#include <cstdio>
#include <cstdlib>

#include "tools/case_runner.h"
#include "tools/screen_html.h"
#include "tools/script_check.h"

namespace kolu::tools {

std::optional<int> RunToolMode(const std::vector<std::string>& args) {
  if (args.empty()) return std::nullopt;
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "--check") return CheckMode(rest);
  if (args[0] == "--test") return TestMode(rest);
  if (args[0] == "--render") {
    // The usage text goes to stderr because stdout is normally redirected into the HTML file.
    if (rest.size() != 1) {
      std::fprintf(stderr, "Usage: kolu --render DUMP > screen.html\n");
      return 64;
    }
    return RenderMode(rest[0]);
  }
  return std::nullopt;
}

std::optional<std::string> ScreensFolder() {
  const char* folder = std::getenv("KOLU_SCREENS");
  if (folder != nullptr && *folder != '\0') return std::string(folder);
  return std::nullopt;
}

}  // namespace kolu::tools
