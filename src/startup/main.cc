// kolu [options] <Script file> <Text file>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/text_screen.h"
#include "host/real_host.h"
#include "host/screen_files.h"
#include "startup/main_sequence.h"
#include "tools/options.h"

namespace {

// KOLU_STRICT=1 (or --strict): a run whose report is not empty does not end as a success.
bool StrictRun() {
  const char* strict = std::getenv("KOLU_STRICT");
  return strict != nullptr && std::strcmp(strict, "1") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  using kolu::startup::Code;
  using kolu::startup::ExitCode;
  const kolu::tools::Options options = kolu::tools::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options.Error.empty()) {
    std::fprintf(stderr, "kolu: %s\nUsage: kolu [options] <Script file> <Text file> (kolu --help lists the options)\n",
                 options.Error.c_str());
    return options.ErrorCode;
  }
  if (options.Help) {
    std::fputs(kolu::tools::HelpText().c_str(), stdout);
    return 0;
  }
  if (options.Version) {
    std::printf("%.*s\n", static_cast<int>(kolu::startup::kBanner.size()), kolu::startup::kBanner.data());
    return 0;
  }
  kolu::tools::ApplyVariables(options);

  kolu::startup::ProgramEnd end;
  std::string screenFilesReport;
  std::string runReport;
  try {
    kolu::host::RealHost host;
    auto state = std::make_unique<kolu::RunState>(host.Services());
    host.AttachScreen(state->Screen);
    end = kolu::startup::RunMainSequence(*state, options.Names);
    // Every end: the last screen to the terminal, and to the files KOLU_SCREEN and KOLU_VRAM name.
    kolu::console::PresentScreen(*state);
    screenFilesReport = kolu::host::WriteScreenFiles(state->Screen);
    // Keys left over matter when the script ran to its end: a run that stopped early leaves
    // them of course.
    if (const size_t left = end.ExitCode == 0 ? host.ScriptKeysLeft() : 0)
      state->Report.Record(kolu::host::ReportKind::kKeysLeft, 0,
                           std::to_string(left) + (left == 1 ? " key" : " keys") + " of the key script never read");
    runReport = state->Report.Render(state->ScriptFileName.Str());
  } catch (const kolu::startup::ProgramEnd& hostEnd) {
    end = hostEnd;  // a host configuration that cannot be used
  }
  // The host is gone and the terminal restored: only now may the reports reach the user.
  if (!end.Report.empty()) std::fprintf(stderr, "%s\n", end.Report.c_str());
  if (!screenFilesReport.empty()) std::fprintf(stderr, "%s\n", screenFilesReport.c_str());
  std::fputs(runReport.c_str(), stderr);
  if (!runReport.empty() && end.ExitCode == 0 && StrictRun()) return Code(ExitCode::kReported);
  return end.ExitCode;
}
