// kolu [--dry-run | --journal FILE] <Script file> <Text file>
// kolu --undo FILE [--force]
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/text_screen.h"
#include "host/key_script.h"
#include "host/real_host.h"
#include "host/screen_files.h"
#include "startup/main_sequence.h"
#include "tools/dry_run_plan.h"
#include "tools/install_options.h"
#include "tools/journal_disk.h"
#include "tools/overlay_disk.h"
#include "tools/screen_dumps.h"
#include "tools/tool_modes.h"
#include "tools/undo.h"

namespace {

// The exit codes of the installation tools' own ends: a wrong command line, a journal that
// cannot be made.
constexpr int kUsageExitCode = 64;
constexpr int kNoJournalExitCode = 73;

// The disk and command runner of a dry run or a journaled run, wrapped around the host's.
struct InstallTools {
  std::unique_ptr<kolu::tools::OverlayDisk> Overlay;
  kolu::tools::ListingRunner Programs;
  kolu::tools::JournalWriter Journal;
  std::unique_ptr<kolu::tools::JournalDisk> Journaled;
  std::unique_ptr<kolu::tools::JournalRunner> JournaledPrograms;

  kolu::HostServices Wrap(kolu::HostServices services, bool dryRun, bool journaled) {
    if (dryRun) {
      Overlay = std::make_unique<kolu::tools::OverlayDisk>(*services.Disk);
      services.Disk = Overlay.get();
      services.Runner = &Programs;
    }
    if (journaled) {
      Journaled = std::make_unique<kolu::tools::JournalDisk>(*services.Disk, Journal);
      services.Disk = Journaled.get();
      JournaledPrograms = std::make_unique<kolu::tools::JournalRunner>(*services.Runner, Journal);
      services.Runner = JournaledPrograms.get();
    }
    return services;
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // The script author's tools: --check, --render and --test stand instead of a run; --screens
  // DIR (or KOLU_SCREENS) watches one.
  if (std::optional<int> toolExit = kolu::tools::RunToolMode(args)) return *toolExit;
  std::optional<std::string> screensFolder = kolu::tools::TakeScreensOption(args);
  std::unique_ptr<kolu::tools::ScreenDumps> dumps;
  // The installation tools: a dry run, a journal, an undo. --screens may come after them.
  const kolu::tools::InstallOptions options = kolu::tools::TakeInstallOptions(args);
  if (!args.empty() && args[0] == "--screens") screensFolder = kolu::tools::TakeScreensOption(args);
  if (!options.Error.empty()) {
    std::fprintf(stderr, "kolu: %s\n", options.Error.c_str());
    return kUsageExitCode;
  }
  if (!options.Undo.empty()) return kolu::tools::RunUndo(options.Undo, options.Force);
  InstallTools tools;
  if (!options.Journal.empty()) {
    // The journal exists before the run can change anything: without it there is no run.
    int err = tools.Journal.Create(options.Journal);
    if (err == 0 && args.size() == 2) err = kolu::tools::StartJournal(tools.Journal, args[1]);
    if (err != 0) {
      std::fprintf(stderr, "kolu: cannot make the journal %s: %s\n", options.Journal.c_str(), std::strerror(err));
      return kNoJournalExitCode;
    }
  }

  kolu::startup::ProgramEnd end;
  std::string screenFilesReport;
  std::string plan;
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
    auto state =
        std::make_unique<kolu::RunState>(tools.Wrap(host.Services(), options.DryRun, !options.Journal.empty()));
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
    if (tools.Overlay && args.size() == 2)
      plan = kolu::tools::RenderPlan(*tools.Overlay, tools.Programs.Commands, state->TextFileName.Str());
  } catch (const kolu::startup::ProgramEnd& hostEnd) {
    end = hostEnd;  // a host configuration that cannot be used
  }
  if (!options.Journal.empty()) tools.Journal.Append("finished", {std::to_string(end.ExitCode)}, false);
  // The host is gone and the terminal restored: only now may the reports reach the user.
  if (!end.Report.empty()) std::fprintf(stderr, "%s\n", end.Report.c_str());
  if (!screenFilesReport.empty()) std::fprintf(stderr, "%s\n", screenFilesReport.c_str());
  if (!plan.empty()) std::fputs(plan.c_str(), stdout);
  return end.ExitCode;
}
