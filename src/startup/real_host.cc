#include "startup/real_host.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/clock_source.h"
#include "host/disk/disk_set.h"
#include "host/disk/drive_map.h"
#include "host/disk/posix_disk.h"
#include "host/environment.h"
#include "host/image/image_drives.h"
#include "host/keys/disk_chooser.h"
#include "host/keys/key_script.h"
#include "host/keys/terminal_keys.h"
#include "host/programs/process_runner.h"
#include "host/terminal/dos_consoles.h"
#include "host/terminal/standard_streams.h"
#include "host/terminal/terminal_session.h"
#include "run/program_end.h"
#include "tools/options.h"

namespace kolu::host {
namespace {

// The drives of a run: the folders (or images) given for A: ... Z:, and the current drive, which
// --current-drive (KOLU_CURRENT_DRIVE) names or the working directory decides; where no mapped
// drive holds the working directory, it stands in as the current drive's folder.
struct RunDrives {
  DriveFolders Folders;
  StartingDrive Start;
  std::string Error;  // the current drive is no drive letter
};

RunDrives DrivesOf(const tools::Configuration& configuration) {
  RunDrives drives;
  for (size_t i = 0; i < drives.Folders.size(); ++i) drives.Folders[i] = configuration.Drives[i].Value;
  char letter = 0;
  if (const tools::Setting& given = configuration.CurrentDrive; given.HasValue()) {
    const std::string& text = given.Value;
    const bool one = text.size() == 1 || (text.size() == 2 && text[1] == ':');
    if (one && std::isalpha(static_cast<unsigned char>(text[0]))) letter = text[0];
    else drives.Error = "kolu: " + given.From + " is " + text + ", not one drive letter";
  }
  // A set of one disk ("disk1/,") is that disk. Of a set of several, the first, in the drive at
  // the start, may hold the working directory.
  DriveFolders firstDisks = drives.Folders;
  for (size_t i = 0; i < firstDisks.size(); ++i) {
    const std::vector<std::string> set =
        firstDisks[i].empty() ? std::vector<std::string>() : SplitDiskSet(firstDisks[i]);
    if (set.size() == 1) drives.Folders[i] = set.front();
    if (!set.empty()) firstDisks[i] = set.front();
  }
  char here[PATH_MAX];
  drives.Start = ChooseStartingDrive(firstDisks, getcwd(here, sizeof here) != nullptr ? here : ".", letter);
  if (!drives.Start.StandIn.empty()) drives.Folders[drives.Start.Index] = drives.Start.StandIn;
  return drives;
}

}  // namespace

struct RealHost::Parts {
  explicit Parts(const tools::Configuration& configuration)
      : Terminal(configuration.Term.Value, configuration.NoColor.HasValue()),
        Drive(DrivesOf(configuration)),
        Runner(configuration.Shell.Value,
               configuration.SearchPath.IsSet() ? std::optional(configuration.SearchPath.Value) : std::nullopt,
               configuration.ProgramEnvironment, configuration.AllowPrograms.Value == "1"),
        Environment(configuration.ProgramEnvironment) {
    // A dry run changes nothing, not even the files a stopped run left beside an image.
    ImageError = Images.Open(Folders, !configuration.DryRun);
  }

  // First in, last out: the terminal is given back after everything else is gone.
  TerminalSession Terminal;
  ScreenConsole ScreenOutput;
  Utf8StreamConsole Console{stdout, StandardOutputWasClosed()};
  RunDrives Drive;
  DriveFolders Folders = Drive.Folders;
  // The drives whose variable names an image file or a set of disks; the folder disk serves
  // the others.
  image::ImageDrives Images;
  std::string ImageError;
  PosixDisk FolderDisk{Folders};
  DriveMap Drives{FolderDisk};
  ProcessRunner Runner;
  ProcessEnvironment Environment;
  RealClock Clock;
  std::unique_ptr<ScriptedKeys> ScriptKeys;
  std::unique_ptr<TerminalKeySource> TerminalKeys;
  std::unique_ptr<DiskChooserKeys> Chooser;
};

RealHost::RealHost(const tools::Configuration& configuration, bool drawsScreen)
    : parts_(std::make_unique<Parts>(configuration)) {
  // A file-size limit stands for a full disk: a write then takes fewer bytes, as DOS reports
  // it, instead of the signal ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  // Standard output that nobody reads any more (the end of a pipe closed) is a write failure,
  // reported at the end, instead of a signal that stops the installation half-way.
  std::signal(SIGPIPE, SIG_IGN);
  // A terminal that cannot be drawn on ends the run before anything is drawn; the banner and
  // the usage line go to standard output as text then, as without a terminal.
  if (drawsScreen && !parts_->Terminal.Refusal().empty())
    run::EndProgram(run::ExitCode::kTerminalUnusable, parts_->Terminal.Refusal());
  if (!parts_->Drive.Error.empty()) run::EndProgram(run::ExitCode::kBadConfiguration, parts_->Drive.Error);
  if (!parts_->ImageError.empty()) run::EndProgram(run::ExitCode::kBadConfiguration, parts_->ImageError);
  // Every drive that names an image or a set of disks is served by it, every other that names a
  // folder by the folder disk; the others are missing.
  for (int drive = 0; drive < 26; ++drive) {
    if (Disk* image = parts_->Images.Drive(static_cast<char>('A' + drive))) parts_->Drives.Map(drive, image);
    else if (!parts_->Folders[drive].empty()) parts_->Drives.Map(drive, &parts_->FolderDisk);
  }
  CurrentDrive& current = parts_->Drives.Current();
  current.SetDrive(parts_->Drive.Start.Index);
  current.SetDirectory(parts_->Drive.Start.Index, parts_->Drive.Start.Directory);
  services_.Disk = &parts_->Drives;
  services_.Current = &current;
  services_.Runner = &parts_->Runner;
  services_.Sets = &parts_->Images.Sets();
  // A child of EXEC gets the terminal in its normal mode, and gives it back when it ends.
  // Its images hold the run's changes before it starts, and are read again after it ends, so
  // that what it writes to them (an emulator installing, say) stays.
  parts_->Runner.SetTerminalHandOver(
      [this] {
        BeforeProgram();
        parts_->Terminal.Suspend();
      },
      [this] {
        parts_->Terminal.Resume();
        AfterProgram();
      });
  // A key script given, even an empty one: its keys on a virtual clock; otherwise the terminal's
  // keys on the real clock. A key script that cannot be read ends the run before anything else
  // happens. The keys are this run's: the programs EXEC starts do not get them.
  if (configuration.Keys.IsSet()) {
    KeyScript parsed = ParseKeyScript(configuration.Keys.Value);
    if (!parsed.Error.empty()) run::EndProgram(run::ExitCode::kBadConfiguration, "kolu: " + parsed.Error);
    parts_->ScriptKeys = std::make_unique<ScriptedKeys>(std::move(parsed.Keys));
    parts_->ScriptKeys->Attach(services_);
  } else {
    parts_->TerminalKeys = std::make_unique<TerminalKeySource>(STDIN_FILENO, parts_->Clock);
    // F12 opens the chooser of disks, drawn on the terminal alone.
    parts_->Chooser = std::make_unique<DiskChooserKeys>(*parts_->TerminalKeys, parts_->Images.Sets(), parts_->Terminal);
    services_.Keys = parts_->Chooser.get();
    services_.Clock = &parts_->Clock;
  }
  // DOS output goes onto the text screen. Where the screen is not drawn (standard output is
  // no terminal, or one that terminfo cannot drive) the same text also goes to standard output.
  parts_->ScreenOutput = ScreenConsole(parts_->Terminal.Draws() ? nullptr : &parts_->Console);
  services_.Console = &parts_->ScreenOutput;
  services_.Terminal = &parts_->Terminal;
  if (parts_->Terminal.Draws()) services_.Renderer = &parts_->Terminal;
  services_.Environment = &parts_->Environment;
}

RealHost::~RealHost() = default;

std::string RealHost::OutputFailure() const {
  const int err = parts_->Console.WriteError();
  if (err == 0) return {};
  return std::string("kolu: cannot write standard output: ") + std::strerror(err);
}

bool RealHost::ImageDrive(int drive) const { return parts_->Images.Drive(static_cast<char>('A' + drive)) != nullptr; }

std::vector<std::string> RealHost::ReadOnlyDrives() const { return parts_->Images.Notices(); }

std::vector<std::string> RealHost::PutImagesInPlace(bool& failed, bool& writtenElsewhere) {
  std::vector<std::string> lines = parts_->Images.OpeningNotices();
  // The screen drawn since covers the lines of the drives that can only be read, written before
  // it: they come again.
  if (parts_->Terminal.Draws())
    for (std::string& notice : parts_->Images.Notices()) lines.push_back(std::move(notice));
  std::vector<std::string> failures = parts_->Images.Commit(&writtenElsewhere);
  failed = !failures.empty();
  for (std::string& failure : failures) lines.push_back(std::move(failure));
  return lines;
}

std::vector<std::string> RealHost::ImageOpeningNotices() const { return parts_->Images.OpeningNotices(); }

namespace {

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

}  // namespace

void RealHost::BeforeProgram() {
  if (!parts_->Images.Any()) return;
  bool writtenElsewhere = false;
  std::vector<std::string> failures = parts_->Images.Commit(&writtenElsewhere);
  if (failures.empty()) return;
  std::vector<std::string> lines = parts_->Images.OpeningNotices();
  lines.insert(lines.end(), failures.begin(), failures.end());
  if (writtenElsewhere) run::EndProgram(run::ExitCode::kTemporaryFailure, Lines(lines));
  throw run::ProgramEnd{static_cast<int>(run::IoErrorNumber::kDiskWriteError), Lines(lines)};
}

void RealHost::AfterProgram() {
  if (!parts_->Images.Any()) return;
  std::vector<std::string> failures = parts_->Images.Refresh();
  if (failures.empty()) return;
  std::vector<std::string> lines = parts_->Images.OpeningNotices();
  lines.insert(lines.end(), failures.begin(), failures.end());
  run::EndProgram(run::ExitCode::kBadConfiguration, Lines(lines));
}

void RealHost::AttachScreen(console::TextScreen& screen) { parts_->ScreenOutput.Attach(&screen); }

size_t RealHost::ScriptKeysLeft() const { return parts_->ScriptKeys ? parts_->ScriptKeys->Source().KeysLeft() : 0; }

}  // namespace kolu::host
