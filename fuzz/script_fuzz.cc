// Runs a whole script from fuzzer bytes: script, then two NUL bytes, then the text file, then two
// NUL bytes, then a key script. The run uses a scratch folder mapped as drives A to C, the
// virtual clock of the key script, and a bound on the lines executed so that jumps end.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "host/command_runner.h"
#include "host/dos_console.h"
#include "host/environment.h"
#include "host/key_script.h"
#include "host/disk/posix_disk.h"
#include "startup/main_sequence.h"

namespace {

namespace fs = std::filesystem;

// EXEC would run commands made by the fuzzer: here the command interpreter cannot be started.
class RefusingRunner : public kolu::host::CommandRunner {
 public:
  int Run(const std::string&) override { return -1; }
};

struct Scratch {
  Scratch() {
    root = fs::temp_directory_path() / ("kolu-fuzz-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "work");
    // Host paths without a drive letter are relative to the working directory: keep them in
    // the scratch folder too.
    fs::current_path(root / "work");
  }
  fs::path root;
};

std::string_view NextPart(std::string_view& rest) {
  size_t cut = rest.find(std::string_view("\0\0", 2));
  std::string_view part = rest.substr(0, cut);
  rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 2);
  return part;
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scratch scratch;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::string_view script = NextPart(rest);
  std::string_view text = NextPart(rest);
  std::string_view keys = NextPart(rest);

  // A fresh scratch for every input; whatever the last script did to it, the harness never
  // fails on it.
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(scratch.root, ignored)) fs::remove_all(entry.path(), ignored);
  for (const char* folder : {"A", "B", "C", "work"}) fs::create_directories(scratch.root / folder, ignored);
  fs::current_path(scratch.root / "work", ignored);
  WriteFile(scratch.root / "SCRIPT", script);
  WriteFile(scratch.root / "TEXT", text);

  kolu::host::DriveFolders drives;
  for (int d = 0; d < 3; ++d) drives[d] = (scratch.root / std::string(1, static_cast<char>('A' + d))).string();
  kolu::host::PosixDisk disk(drives);
  // No path of the script may reach the host outside the scratch folder.
  disk.ConfineHostPaths((scratch.root / "work").string());
  RefusingRunner runner;
  kolu::host::ProcessEnvironment environment;
  kolu::host::KeyScript parsed = kolu::host::ParseKeyScript(keys);
  kolu::host::ScriptedKeys scriptedKeys(parsed.Error.empty() ? std::move(parsed.Keys)
                                                             : std::vector<kolu::host::ScriptedKey>());
  kolu::host::ScreenConsole console;
  kolu::HostServices services;
  services.Console = &console;
  services.Disk = &disk;
  services.Runner = &runner;
  services.Environment = &environment;
  scriptedKeys.Attach(services);
  auto state = std::make_unique<kolu::RunState>(services);
  console.Attach(&state->Screen);
  state->LineLimit = 20000;
  kolu::startup::RunMainSequence(
      *state, {(scratch.root / "SCRIPT").string(), (scratch.root / "TEXT").string()});
  return 0;
}
