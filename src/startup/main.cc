// kolu [options] <Script file> <Text file>
// kolu --undo FILE [--force]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/text_screen.h"
#include "engine/main_sequence.h"
#include "host/signals/ending_signals.h"
#include "host/terminal/screen_files.h"
#include "host/terminal/standard_streams.h"
#include "startup/real_host.h"
#include "tools/change_record.h"
#include "tools/dry_run_plan.h"
#include "tools/journal_disk.h"
#include "tools/options.h"
#include "tools/overlay_disk.h"
#include "tools/run_aids.h"
#include "tools/screen_dumps.h"
#include "tools/tool_modes.h"
#include "tools/undo.h"

namespace {

// KOLU_STRICT=1 (or --strict): a run whose report is not empty does not end as a success.
bool StrictRun() {
  const char* strict = std::getenv("KOLU_STRICT");
  return strict != nullptr && std::strcmp(strict, "1") == 0;
}

// KOLU_SUMMARY=1 (or --summary): after a real run, what it changed.
bool SummaryWanted() {
  const char* summary = std::getenv("KOLU_SUMMARY");
  return summary != nullptr && std::strcmp(summary, "1") == 0;
}

// The disk and command runner of a dry run or a journaled run, wrapped around the host's.
struct InstallTools {
  std::unique_ptr<kolu::tools::OverlayDisk> Overlay;
  kolu::tools::ListingRunner Programs;
  kolu::tools::JournalWriter Journal;
  std::unique_ptr<kolu::tools::JournalDisk> Journaled;
  std::unique_ptr<kolu::tools::JournalRunner> JournaledPrograms;
  // What a real run changed, for --summary and for the report after a signal stopped it.
  std::unique_ptr<kolu::tools::ChangeRecordDisk> Record;
  std::unique_ptr<kolu::tools::ListedRunner> RecordedPrograms;

  kolu::HostServices Wrap(kolu::HostServices services, const kolu::tools::Options& options) {
    if (options.DryRun) {
      Overlay = std::make_unique<kolu::tools::OverlayDisk>(*services.Disk);
      services.Disk = Overlay.get();
      Programs.Show(*services.Runner);
      services.Runner = &Programs;
    }
    if (!options.Journal.empty()) {
      Journaled = std::make_unique<kolu::tools::JournalDisk>(*services.Disk, Journal, services.Current);
      services.Disk = Journaled.get();
      JournaledPrograms = std::make_unique<kolu::tools::JournalRunner>(*services.Runner, Journal);
      services.Runner = JournaledPrograms.get();
    }
    if (!options.DryRun) {
      Record = std::make_unique<kolu::tools::ChangeRecordDisk>(*services.Disk, services.Current);
      services.Disk = Record.get();
      RecordedPrograms = std::make_unique<kolu::tools::ListedRunner>(*services.Runner);
      services.Runner = RecordedPrograms.get();
    }
    return services;
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened, so that no file takes the place of a standard stream.
  kolu::host::OpenClosedStandardStreams();
  using kolu::run::Code;
  using kolu::run::ExitCode;
  std::vector<std::string> args(argv + 1, argv + argc);
  // The script author's tools: --check, --render and --test stand instead of a run.
  if (std::optional<int> toolExit = kolu::tools::RunToolMode(args)) return *toolExit;
  const kolu::tools::Options options = kolu::tools::ParseOptions(args);
  if (!options.Error.empty()) {
    std::fprintf(stderr, "kolu: %s\n", options.Error.c_str());
    // A key file that cannot be read is a setting that cannot be used, not a wrong command line.
    if (options.ErrorCode == Code(ExitCode::kUsage))
      std::fprintf(stderr, "Usage: kolu [options] <Script file> <Text file> (kolu --help lists the options)\n");
    return options.ErrorCode;
  }
  if (options.Help) {
    std::fputs(kolu::tools::HelpText().c_str(), stdout);
    return 0;
  }
  if (options.Version) {
    std::printf("%.*s\n", static_cast<int>(kolu::engine::kBanner.size()), kolu::engine::kBanner.data());
    return 0;
  }
  kolu::tools::ApplyVariables(options);
  if (!options.Undo.empty()) return kolu::tools::RunUndo(options.Undo, options.Force);
  InstallTools tools;
  // The journal exists before the run can change anything: without it there is no run.
  if (!options.Journal.empty() && options.Names.size() == 2) {
    if (int err = tools.Journal.Create(options.Journal)) {
      std::fprintf(stderr, "kolu: cannot make the journal %s: %s\n", options.Journal.c_str(), std::strerror(err));
      return Code(ExitCode::kCannotCreate);
    }
  }
  // --screens DIR (or KOLU_SCREENS) watches the run; names after "--" are names, whatever they say.
  const std::vector<std::string>& names = options.Names;
  const std::optional<std::string> screensFolder = kolu::tools::ScreensFolder();
  std::unique_ptr<kolu::tools::ScreenDumps> dumps;

  kolu::run::ProgramEnd end;
  std::string screenFilesReport;
  std::string aidsReport;
  std::string outputFailure;
  std::string runReport;
  std::string plan;
  std::vector<std::string> imageReports;
  bool interrupted = false;
  std::string stopReport;
  try {
    if (screensFolder) {
      try {
        dumps = std::make_unique<kolu::tools::ScreenDumps>(*screensFolder);
      } catch (const std::runtime_error& why) {
        // A host setting that cannot be used, as a faulty KOLU_KEYS: nothing of the script runs.
        throw kolu::run::ProgramEnd{Code(ExitCode::kBadConfiguration), std::string("kolu: ") + why.what()};
      }
    }
    // --trace FILE (KOLU_TRACE) and --record FILE (KOLU_RECORD) watch it too.
    std::unique_ptr<kolu::tools::RunAids> aids;
    try {
      aids = std::make_unique<kolu::tools::RunAids>();
    } catch (const std::runtime_error& why) {
      throw kolu::run::ProgramEnd{Code(ExitCode::kBadConfiguration), std::string("kolu: ") + why.what()};
    }
    kolu::host::RealHost host(names.size() == 2);
    // A drive that can only be read is told before the screen is drawn; --strict does not start so.
    if (names.size() == 2) {
      const std::vector<std::string> readOnly = host.ReadOnlyDrives();
      for (const std::string& line : readOnly) std::fprintf(stderr, "%s\n", line.c_str());
      if (!readOnly.empty() && StrictRun())
        throw kolu::run::ProgramEnd{Code(ExitCode::kReported),
                                    "kolu: --strict: a drive can only be read; the installation does not start"};
    }
    auto state = std::make_unique<kolu::RunState>(tools.Wrap(aids->Services(host.Services()), options));
    if (tools.Journaled && names.size() == 2) {
      if (int err =
              kolu::tools::StartJournal(tools.Journal, host.Services(), kolu::host::DiskPath::CommandLine(names[1])))
        throw kolu::run::ProgramEnd{Code(ExitCode::kCannotCreate),
                                    "kolu: cannot write the journal " + options.Journal + ": " + std::strerror(err)};
    }
    state->Host.KeyWaits = aids->KeyWaits(dumps.get());
    host.AttachScreen(state->Screen);
    // Ctrl-C, SIGTERM and SIGHUP end the run at its next line or key wait, so that it can say
    // what it had done; a second one ends it at once.
    kolu::host::DeferEndingSignals();
    std::string textBefore;
    if (tools.Record && names.size() == 2 && SummaryWanted())
      textBefore = kolu::tools::TextFileBefore(*state->Host.Disk, kolu::host::DiskPath::CommandLine(names[1]));
    std::unique_ptr<kolu::engine::LineTrace> trace = aids->StartTrace(*state);
    end = kolu::engine::RunMainSequence(*state, names);
    trace.reset();
    // A signal that came as the script ended, or during its last line, stops the run all the same.
    const int signal = kolu::host::PendingEndingSignal();
    interrupted = signal != 0;
    if (interrupted) end = kolu::run::ProgramEnd{128 + signal, {}};
    // Every end: the last screen to the terminal, and to the files KOLU_SCREEN and KOLU_VRAM name.
    kolu::console::PresentScreen(*state);
    aidsReport = aids->Finish();
    screenFilesReport = kolu::host::WriteScreenFiles(state->Screen);
    if (dumps) {
      dumps->Final(state->Screen);
      if (!dumps->Problem().empty()) screenFilesReport += (screenFilesReport.empty() ? "" : "\n") + dumps->Problem();
    }
    outputFailure = host.OutputFailure();
    // Keys left over matter when the script ran to its end: a run that stopped early leaves
    // them of course.
    if (const size_t left = end.ExitCode == 0 ? host.ScriptKeysLeft() : 0)
      state->Report.Record(kolu::host::ReportKind::kKeysLeft, 0,
                           std::to_string(left) + (left == 1 ? " key" : " keys") + " of the key script never read");
    runReport = state->Report.Render(state->ScriptFileName.Str());
    if (tools.Overlay && names.size() == 2)
      plan = kolu::tools::RenderPlan(*tools.Overlay, tools.Programs.Commands, state->TextPath);
    if (interrupted) {
      kolu::tools::StopReport stop;
      stop.Signal = signal;
      stop.Where = state->ScriptFileName.Str() + ":" + std::to_string(state->LineNumber);
      for (int drive = 0; drive < 26; ++drive) stop.ImageDrive[drive] = host.ImageDrive(drive);
      stop.Journal = options.Journal;
      stopReport = kolu::tools::RenderStop(tools.Record.get(), state->TextPath, stop);
    } else if (tools.Record && names.size() == 2 && SummaryWanted()) {
      plan = kolu::tools::RenderSummary(*tools.Record, tools.RecordedPrograms->Commands, state->TextPath, textBefore);
    }
    // The images take the run's changes at every end the program makes itself, a script
    // error's included, as folder drives keep what was done before it. A run killed by a
    // signal never gets here: its images stay as they were.
    // A dry run changed nothing on them.
    bool imagesFailed = false;
    // Nor does a run a signal stopped.
    if (!options.DryRun && !interrupted) imageReports = host.PutImagesInPlace(imagesFailed);
    if (imagesFailed && end.ExitCode == 0) end.ExitCode = static_cast<int>(kolu::run::IoErrorNumber::kDiskWriteError);
  } catch (const kolu::run::ProgramEnd& hostEnd) {
    end = hostEnd;  // a host configuration that cannot be used
  }
  if (tools.Journaled) tools.Journal.Append("finished", {std::to_string(end.ExitCode)}, false);
  // The host is gone and the terminal restored: only now may the reports reach the user.
  if (!end.Report.empty()) std::fprintf(stderr, "%s\n", end.Report.c_str());
  if (!screenFilesReport.empty()) std::fprintf(stderr, "%s\n", screenFilesReport.c_str());
  for (const std::string& line : imageReports) std::fprintf(stderr, "%s\n", line.c_str());
  if (!aidsReport.empty()) std::fprintf(stderr, "%s\n", aidsReport.c_str());
  // Messages that never reached standard output make a run that went well a failure, as in
  // the core utilities; a run that failed keeps its own code.
  if (!outputFailure.empty()) {
    std::fprintf(stderr, "%s\n", outputFailure.c_str());
    if (end.ExitCode == 0) end.ExitCode = Code(ExitCode::kOutputFailed);
  }
  std::fputs(runReport.c_str(), stderr);
  std::fputs(stopReport.c_str(), stderr);
  if (interrupted) return end.ExitCode;
  if (!plan.empty()) std::fputs(plan.c_str(), stdout);
  if (!runReport.empty() && end.ExitCode == 0 && StrictRun()) return Code(ExitCode::kReported);
  return end.ExitCode;
}
