// A run of an installation: the host assembled from the configuration, the tools that watch or
// wrap it (screens, trace, record, dry run, journal), the main sequence, and the reports after
// the host is gone.
#include "startup/installation.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/text_screen.h"
#include "engine/installations.h"
#include "engine/main_sequence.h"
#include "host/disk/disk_set.h"
#include "host/signals/ending_signals.h"
#include "host/terminal/screen_files.h"
#include "host/text/charset.h"
#include "startup/real_host.h"
#include "tools/change_record.h"
#include "tools/dry_run_plan.h"
#include "tools/journal_disk.h"
#include "tools/overlay_disk.h"
#include "tools/run_aids.h"
#include "tools/screen_dumps.h"

namespace kolu::startup {
namespace {

// Lines for the terminal that may hold names from scripts and disks: they reach it as text
// only, control bytes and bytes that are no UTF-8 shown as escapes.
void PutLines(std::FILE* stream, const std::string& text) {
  const std::string shown = host::Utf8Shown(text, true);
  std::fwrite(shown.data(), 1, shown.size(), stream);
}

// The disk and command runner of a dry run or a journaled run, wrapped around the host's.
struct InstallTools {
  std::unique_ptr<tools::OverlayDisk> Overlay;
  tools::ListingRunner Programs;
  tools::JournalWriter Journal;
  std::unique_ptr<tools::JournalDisk> Journaled;
  std::unique_ptr<tools::JournalRunner> JournaledPrograms;
  // What a real run changed, for --summary and for the report after a signal stopped it.
  std::unique_ptr<tools::ChangeRecordDisk> Record;
  std::unique_ptr<tools::ListedRunner> RecordedPrograms;

  HostServices Wrap(HostServices services, const tools::Configuration& options) {
    if (options.DryRun) {
      Overlay = std::make_unique<tools::OverlayDisk>(
          *services.Disk, options.TemporaryFolder.Value.empty() ? "/tmp" : options.TemporaryFolder.Value);
      services.Disk = Overlay.get();
      Programs.Show(*services.Runner);
      services.Runner = &Programs;
    }
    if (!options.Journal.empty()) {
      Journaled = std::make_unique<tools::JournalDisk>(*services.Disk, Journal, services.Current);
      services.Disk = Journaled.get();
      JournaledPrograms = std::make_unique<tools::JournalRunner>(*services.Runner, Journal);
      services.Runner = JournaledPrograms.get();
    }
    if (!options.DryRun) {
      Record = std::make_unique<tools::ChangeRecordDisk>(*services.Disk, services.Current);
      services.Disk = Record.get();
      RecordedPrograms = std::make_unique<tools::ListedRunner>(*services.Runner);
      services.Runner = RecordedPrograms.get();
    }
    return services;
  }
};

}  // namespace

int RunInstallation(const tools::Configuration& options) {
  using run::Code;
  using run::ExitCode;
  InstallTools tools;
  const std::vector<std::string>& names = options.Names;
  // No names with drives given stand for the installation on the drives; one name ending in
  // .BAT is the batch file that starts it.
  uint32_t givenDrives = 0;
  for (size_t i = 0; i < options.Drives.size(); ++i)
    if (!options.Drives[i].Value.empty()) givenDrives |= uint32_t{1} << i;
  const bool batchRun = (names.size() == 1 && engine::IsBatchName(names[0])) || (names.empty() && givenDrives != 0);
  // The journal names each change by its DOS path, which on a set of disks does not tell which
  // disk it was made on: an undo could put back the wrong disk's file. Such a run is refused.
  if (!options.Journal.empty())
    for (size_t i = 0; i < options.Drives.size(); ++i)
      if (!options.Drives[i].Value.empty() && host::SplitDiskSet(options.Drives[i].Value).size() > 1) {
        std::fprintf(
            stderr,
            "kolu: --journal cannot follow drive %c:, a set of disks (%s): an undo could not tell its disks apart\n",
            static_cast<char>('A' + i), options.Drives[i].From.c_str());
        return Code(ExitCode::kBadConfiguration);
      }
  // The journal exists before the run can change anything: without it there is no run.
  if (!options.Journal.empty() && (options.Names.size() == 2 || batchRun)) {
    if (int err = tools.Journal.Create(options.Journal)) {
      std::fprintf(stderr, "kolu: cannot make the journal %s: %s\n", options.Journal.c_str(), std::strerror(err));
      return Code(ExitCode::kCannotCreate);
    }
  }
  // --screens DIR (or KOLU_SCREENS) watches the run; names after "--" are names, whatever they say.
  const tools::Setting& screensFolder = options.Screens;
  std::unique_ptr<tools::ScreenDumps> dumps;

  run::ProgramEnd end;
  std::string screenFilesReport;
  std::string aidsReport;
  std::string outputFailure;
  std::string runReport;
  bool reportedFailures = false;
  std::string plan;
  std::vector<std::string> imageReports;
  bool interrupted = false;
  std::string stopReport;
  try {
    if (screensFolder.HasValue()) {
      try {
        dumps = std::make_unique<tools::ScreenDumps>(screensFolder.Value);
      } catch (const std::runtime_error& why) {
        // A host setting that cannot be used, as a faulty KOLU_KEYS: nothing of the script runs.
        throw run::ProgramEnd{Code(ExitCode::kBadConfiguration), std::string("kolu: ") + why.what()};
      }
    }
    // --trace FILE (KOLU_TRACE), --record FILE (KOLU_RECORD) and --cast FILE (KOLU_CAST) watch it too.
    std::unique_ptr<tools::RunAids> aids;
    try {
      aids = std::make_unique<tools::RunAids>(options.Trace.Value, options.Record.Value, options.Cast.Value);
    } catch (const std::runtime_error& why) {
      throw run::ProgramEnd{Code(ExitCode::kBadConfiguration), std::string("kolu: ") + why.what()};
    }
    host::RealHost host(options, names.size() == 2 || batchRun);
    // A drive that can only be read is told before the screen is drawn; --strict does not start so.
    if (names.size() == 2 || batchRun) {
      const std::vector<std::string> readOnly = host.ReadOnlyDrives();
      for (const std::string& line : readOnly) PutLines(stderr, line + "\n");
      if (!readOnly.empty() && options.StrictRun())
        throw run::ProgramEnd{Code(ExitCode::kReported),
                              "kolu: --strict: a drive can only be read; the installation does not start"};
    }
    auto state = std::make_unique<RunState>(tools.Wrap(aids->Services(host.Services()), options));
    host::DrivesGiven drivesGiven;
    for (size_t i = 0; i < drivesGiven.size(); ++i) drivesGiven[i] = {options.Drives[i].Value, options.Drives[i].From};
    state->Report.GiveDrives(drivesGiven);
    if (tools.Journaled && (names.size() == 2 || batchRun)) {
      // A journal the script could write into could make an undo change anything: refused,
      // and the file just made taken away again.
      if (std::string inside = tools::JournalInsideDrive(options.Journal, host.Services()); !inside.empty()) {
        ::unlink(options.Journal.c_str());
        throw run::ProgramEnd{Code(ExitCode::kCannotCreate), "kolu: " + inside};
      }
      // A run from a batch file names its text files on the drives, where the journal follows
      // them as every other file.
      const host::DiskPath text =
          names.size() == 2 ? host::DiskPath::CommandLine(names[1]) : host::DiskPath(engine::kDefaultTextFile);
      if (int err = tools::StartJournal(tools.Journal, host.Services(), text, drivesGiven))
        throw run::ProgramEnd{Code(ExitCode::kCannotCreate),
                              "kolu: cannot write the journal " + options.Journal + ": " + std::strerror(err)};
    }
    state->Host.KeyWaits = aids->KeyWaits(dumps.get());
    host.AttachScreen(state->Screen);
    // Ctrl-C, SIGTERM and SIGHUP end the run at its next line or key wait, so that it can say
    // what it had done; a second one ends it at once.
    host::DeferEndingSignals();
    const bool summary = tools.Record && names.size() == 2 && options.SummaryWanted();
    const std::string textBefore =
        summary ? tools::TextFileBefore(*state->Host.Disk, host::DiskPath::CommandLine(names[1])) : std::string();
    std::unique_ptr<engine::LineTrace> trace = aids->StartTrace(*state);
    end = engine::RunMainSequence(*state, names, givenDrives);
    if (end.ExitCode == Code(ExitCode::kScriptError)) state->Report.LastScriptErrorEndedTheRun();
    trace.reset();
    // A signal that came as the script ended, or during its last line, stops the run all the same.
    const int signal = host::PendingEndingSignal();
    interrupted = signal != 0;
    if (interrupted) end = run::ProgramEnd{128 + signal, {}};
    // Every end: the last screen to the terminal, and to the files KOLU_SCREEN and KOLU_VRAM name.
    console::PresentScreen(*state);
    aidsReport = aids->Finish();
    screenFilesReport = host::WriteScreenFiles(state->Screen, {options.Screen.Value, options.Screen.From},
                                               {options.Vram.Value, options.Vram.From});
    if (dumps) {
      dumps->Final(state->Screen);
      if (!dumps->Problem().empty()) screenFilesReport += (screenFilesReport.empty() ? "" : "\n") + dumps->Problem();
    }
    outputFailure = host.OutputFailure();
    // Keys left over matter when the script ran to its end: a run that stopped early leaves
    // them of course.
    if (const size_t left = end.ExitCode == 0 ? host.ScriptKeysLeft() : 0)
      state->Report.Record(host::ReportKind::kKeysLeft, 0,
                           std::to_string(left) + (left == 1 ? " key" : " keys") + " of the key script never read");
    runReport = state->Report.Render(state->ScriptFileName.Str());
    reportedFailures = state->Report.HasFailures();
    if (tools.Overlay && (names.size() == 2 || batchRun))
      plan = tools::RenderPlan(*tools.Overlay, tools.Programs.Commands, tools.Programs.Refused, state->TextPath);
    if (interrupted) {
      tools::StopReport stop;
      stop.Signal = signal;
      stop.Where = state->ScriptFileName.Str() + ":" + std::to_string(state->LineNumber);
      for (int drive = 0; drive < 26; ++drive) stop.ImageDrive[drive] = host.ImageDrive(drive);
      stop.Journal = options.Journal;
      stopReport = tools::RenderStop(tools.Record.get(), state->TextPath, stop);
    } else if (summary) {
      plan = tools::RenderSummary(*tools.Record, tools.RecordedPrograms->Commands, state->TextPath, textBefore);
    }
    // The images take the run's changes at every end the program makes itself, a script
    // error's included, as folder drives keep what was done before it. A run killed by a
    // signal never gets here: its images stay as they were; nor do those of a run a signal
    // stopped. A dry run changed nothing on them.
    bool imagesFailed = false, writtenElsewhere = false;
    imageReports = options.DryRun || interrupted ? host.ImageOpeningNotices()
                                                 : host.PutImagesInPlace(imagesFailed, writtenElsewhere);
    if (imagesFailed && end.ExitCode == 0)
      end.ExitCode =
          writtenElsewhere ? Code(ExitCode::kTemporaryFailure) : static_cast<int>(run::IoErrorNumber::kDiskWriteError);
  } catch (const run::ProgramEnd& hostEnd) {
    end = hostEnd;  // a host configuration that cannot be used
  } catch (const std::bad_alloc&) {
    // The host is gone with the terminal restored; the run says why it stopped, and a dry
    // run that its overlay outgrew says that no plan follows.
    end = run::ProgramEnd{Code(ExitCode::kOutOfMemory),
                          options.DryRun ? "kolu: the dry run ran out of memory and stopped; it gives no plan"
                                         : "kolu: the run ran out of memory and stopped"};
  }
  if (tools.Journaled) tools.Journal.Append("finished", {std::to_string(end.ExitCode)}, false);
  // The host is gone and the terminal restored: only now may the reports reach the user.
  if (!end.Report.empty()) PutLines(stderr, end.Report + "\n");
  if (!screenFilesReport.empty()) PutLines(stderr, screenFilesReport + "\n");
  for (const std::string& line : imageReports) PutLines(stderr, line + "\n");
  if (!aidsReport.empty()) PutLines(stderr, aidsReport + "\n");
  // Messages that never reached standard output make a run that went well a failure, as in
  // the core utilities; a run that failed keeps its own code.
  if (!outputFailure.empty()) {
    PutLines(stderr, outputFailure + "\n");
    if (end.ExitCode == 0) end.ExitCode = Code(ExitCode::kOutputFailed);
  }
  PutLines(stderr, runReport);
  PutLines(stderr, stopReport);
  if (interrupted) return end.ExitCode;
  if (!plan.empty()) PutLines(stdout, plan);
  // The disks that went in are notes: a run that only changed disks is no failure.
  if (reportedFailures && end.ExitCode == 0 && options.StrictRun()) return Code(ExitCode::kReported);
  return end.ExitCode;
}

}  // namespace kolu::startup
