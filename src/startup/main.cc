// kolu <Script file> <Text file>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/text_screen.h"
#include "host/key_script.h"
#include "host/real_host.h"
#include "host/screen_files.h"
#include "host/standard_streams.h"
#include "startup/main_sequence.h"
#include "tools/screen_dumps.h"
#include "tools/tool_modes.h"

int main(int argc, char** argv) {
  // Before anything is opened, so that no file takes the place of a standard stream.
  kolu::host::OpenClosedStandardStreams();
  std::vector<std::string> args(argv + 1, argv + argc);
  // The script author's tools: --check, --render and --test stand instead of a run; --screens
  // DIR (or KOLU_SCREENS) watches one.
  if (std::optional<int> toolExit = kolu::tools::RunToolMode(args)) return *toolExit;
  const std::optional<std::string> screensFolder = kolu::tools::TakeScreensOption(args);
  std::unique_ptr<kolu::tools::ScreenDumps> dumps;

  kolu::startup::ProgramEnd end;
  std::string screenFilesReport;
  std::string outputFailure;
  try {
    if (screensFolder) {
      try {
        dumps = std::make_unique<kolu::tools::ScreenDumps>(*screensFolder);
      } catch (const std::runtime_error& why) {
        // A host setting that cannot be used, as a faulty KOLU_KEYS: nothing of the script runs.
        throw kolu::startup::ProgramEnd{kolu::host::kBadKeyScriptExitCode, std::string("kolu: ") + why.what()};
      }
    }
    kolu::host::RealHost host;
    auto state = std::make_unique<kolu::RunState>(host.Services());
    state->Host.KeyWaits = dumps.get();
    host.AttachScreen(state->Screen);
    end = kolu::startup::RunMainSequence(*state, args);
    // Every end: the last screen to the terminal, and to the files KOLU_SCREEN and KOLU_VRAM name.
    kolu::console::PresentScreen(*state);
    screenFilesReport = kolu::host::WriteScreenFiles(state->Screen);
    if (dumps) {
      dumps->Final(state->Screen);
      if (!dumps->Problem().empty()) screenFilesReport += (screenFilesReport.empty() ? "" : "\n") + dumps->Problem();
    }
    outputFailure = host.OutputFailure();
  } catch (const kolu::startup::ProgramEnd& hostEnd) {
    end = hostEnd;  // a host configuration that cannot be used
  }
  // The host is gone and the terminal restored: only now may the report reach the user.
  if (!end.Report.empty()) std::fprintf(stderr, "%s\n", end.Report.c_str());
  if (!screenFilesReport.empty()) std::fprintf(stderr, "%s\n", screenFilesReport.c_str());
  // Messages that never reached standard output make a run that went well a failure, as in
  // the core utilities; a run that failed keeps its own code.
  if (!outputFailure.empty()) {
    std::fprintf(stderr, "%s\n", outputFailure.c_str());
    if (end.ExitCode == 0) end.ExitCode = kolu::host::kOutputFailedExitCode;
  }
  return end.ExitCode;
}
