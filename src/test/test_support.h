// What the unit tests, the benchmarks and the fuzzer share to set up a run: scratch folders and
// drives, scripted keys, a captured DOS console, declared variables, one body line run through
// the statement loop, and the screen read back as text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "host/disk/posix_disk.h"
#include "host/keys/key_script.h"
#include "host/terminal/dos_consoles.h"
#include "run/run_state.h"

namespace kolu::test {

/// A fresh folder under the temporary folder, removed with all it holds when the object goes
/// (read-only files and folders included).
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view name = "kolu");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  /// The host path of `relative` inside the folder.
  std::string Host(std::string_view relative) const;
  /// Writes `bytes` to `relative`, making the folders on the way.
  void Write(std::string_view relative, std::string_view bytes) const;
  std::string Read(std::string_view relative) const;
  void MakeFolders(std::string_view relative) const;

 private:
  std::filesystem::path root_;
};

/// Drives on folders of `scratch`: each letter of `letters` ("AC") on the folder of its lower-case
/// letter ("a", "c"), made when missing; every other drive is missing.
host::DriveFolders ScratchDrives(const ScratchFolder& scratch, std::string_view letters);

/// DOS output kept as UTF-8 lines joined by " | " (the line being written last).
class CapturedConsole : public host::DosConsole {
 public:
  void Write(std::string_view bytes) override;
  std::string Text() const;

 private:
  std::string line_, lines_;
};

/// The one way tests make a run's state from the services they give it, so that what every run
/// needs besides is added in one place.
std::unique_ptr<RunState> NewRunState(const HostServices& services = {});

/// A run for a test: scripted keys (and their virtual clock), a captured DOS console, and the
/// services of `more` (a disk, a renderer, a clock...) in place of the stand-ins.
class TestRun {
 public:
  explicit TestRun(std::string_view keys = "", HostServices more = {});

  RunState& State() { return *state_; }
  const RunState& State() const { return *state_; }
  host::ScriptedKeys& Keys() { return keys_; }
  CapturedConsole& Console() { return console_; }

  void DeclareString(std::string_view name, std::string_view value);
  void DeclareWord(std::string_view name, uint16_t value);
  void DeclareInt(std::string_view name, int16_t value);

  /// Runs one body line through the statement loop: what the console shows, followed by
  /// " [end N]" when the program ended with exit code N.
  std::string Line(std::string_view line);

 private:
  host::ScriptedKeys keys_;
  CapturedConsole console_;
  std::unique_ptr<RunState> state_;
};

/// Cells x .. x + width - 1 of row y as the screen shows them, in UTF-8, trailing blanks dropped.
std::string ScreenText(const console::TextScreen& screen, int x, int y, int width);
/// The whole row y, as ScreenText shows it.
std::string ScreenRow(const console::TextScreen& screen, int y);

}  // namespace kolu::test
