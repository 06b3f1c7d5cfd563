// kolu <Script file> <Text file>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/text_screen.h"
#include "host/real_host.h"
#include "host/screen_files.h"
#include "startup/main_sequence.h"

int main(int argc, char** argv) {
  kolu::startup::ProgramEnd end;
  std::string screenFilesReport;
  try {
    kolu::host::RealHost host;
    auto state = std::make_unique<kolu::RunState>(host.Services());
    host.AttachScreen(state->Screen);
    end = kolu::startup::RunMainSequence(*state, std::vector<std::string>(argv + 1, argv + argc));
    // Every end: the last screen to the terminal, and to the files KOLU_SCREEN and KOLU_VRAM name.
    kolu::console::PresentScreen(*state);
    screenFilesReport = kolu::host::WriteScreenFiles(state->Screen);
  } catch (const kolu::startup::ProgramEnd& hostEnd) {
    end = hostEnd;  // a host configuration that cannot be used
  }
  // The host is gone and the terminal restored: only now may the report reach the user.
  if (!end.Report.empty()) std::fprintf(stderr, "%s\n", end.Report.c_str());
  if (!screenFilesReport.empty()) std::fprintf(stderr, "%s\n", screenFilesReport.c_str());
  return end.ExitCode;
}
