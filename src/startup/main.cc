// kolu [options] <Script file> <Text file>
// kolu --check SCRIPT... | --render DUMP | --test CASE... | --undo FILE [--force]
//
// One table of tools, one function each: the first word chooses a tool that stands instead of
// a run; otherwise the configuration is read and it says whether this is an undo or a run.
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "engine/main_sequence.h"
#include "host/terminal/standard_streams.h"
#include "run/program_end.h"
#include "startup/installation.h"
#include "tools/case_runner.h"
#include "tools/options.h"
#include "tools/screen_html.h"
#include "tools/script_check.h"
#include "tools/undo.h"

namespace kolu::startup {
namespace {

using Args = std::vector<std::string>;

int CheckTool(const Args& args) { return tools::CheckMode(args); }

int TestTool(const Args& args) { return tools::TestMode(args, tools::HostEnvironment()); }

int RenderTool(const Args& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "Usage: kolu --render DUMP > screen.html\n");
    return run::Code(run::ExitCode::kUsage);
  }
  return tools::RenderMode(args[0]);
}

// The tools the first word names, in place of a run. Their own words follow it.
struct Tool {
  std::string_view Word;
  int (*Run)(const Args& args);
};

constexpr Tool kTools[] = {
    {"--check", CheckTool},
    {"--render", RenderTool},
    {"--test", TestTool},
};

// A run, an undo, --help or --version: what the options and the environment say.
int ConfiguredTool(const Args& args) {
  using run::Code;
  using run::ExitCode;
  const tools::Configuration options = tools::ReadConfiguration(args);
  if (!options.Error.empty()) {
    std::fprintf(stderr, "kolu: %s\n", options.Error.c_str());
    // A key file that cannot be read is a setting that cannot be used, not a wrong command line.
    if (options.ErrorCode == Code(ExitCode::kUsage))
      std::fprintf(stderr, "Usage: kolu [options] <Script file> <Text file> (kolu --help lists the options)\n");
    return options.ErrorCode;
  }
  if (options.Help) {
    std::fputs(tools::HelpText().c_str(), stdout);
    return 0;
  }
  if (options.Version) {
    std::printf("%.*s\n", static_cast<int>(engine::kBanner.size()), engine::kBanner.data());
    return 0;
  }
  if (!options.Undo.empty()) {
    try {
      return tools::RunUndo(options.Undo, options.Force);
    } catch (const std::bad_alloc&) {
      // Each step of an undo is whole: what it did stays done, and it can be run again.
      std::fputs("kolu: the undo ran out of memory and stopped; run it again to finish\n", stderr);
      return Code(ExitCode::kOutOfMemory);
    }
  }
  return RunInstallation(options);
}

}  // namespace
}  // namespace kolu::startup

int main(int argc, char** argv) {
  // Before anything is opened, so that no file takes the place of a standard stream.
  kolu::host::OpenClosedStandardStreams();
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (const kolu::startup::Tool& tool : kolu::startup::kTools) {
    if (!args.empty() && args[0] == tool.Word) return tool.Run({args.begin() + 1, args.end()});
  }
  return kolu::startup::ConfiguredTool(args);
}
