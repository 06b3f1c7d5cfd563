// Runs a whole script from fuzzer bytes: script, then two NUL bytes, then the text file, then two
// NUL bytes, then a key script. The run uses a scratch folder mapped as drives A to C, the
// virtual clock of the key script, and a bound on the lines executed so that jumps end.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "host/dos_console.h"
#include "host/environment.h"
#include "host/key_script.h"
#include "host/disk/posix_disk.h"
#include "startup/main_sequence.h"
#include "test/test_support.h"

namespace {

namespace fs = std::filesystem;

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
  // EXEC would run commands made by the fuzzer: the run is given no command runner, so the
  // command interpreter cannot be started.
  static const kolu::test::ScratchFolder scratch("kolu-fuzz");
  const fs::path root = scratch.Root();
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::string_view script = NextPart(rest);
  std::string_view text = NextPart(rest);
  std::string_view keys = NextPart(rest);

  // A fresh scratch for every input; whatever the last script did to it, the harness never
  // fails on it.
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(root, ignored)) fs::remove_all(entry.path(), ignored);
  fs::create_directories(root / "work", ignored);
  // Host paths without a drive letter are relative to the working directory: keep them in the
  // scratch folder too.
  fs::current_path(root / "work", ignored);
  WriteFile(root / "SCRIPT", script);
  WriteFile(root / "TEXT", text);

  kolu::host::PosixDisk disk(kolu::test::ScratchDrives(scratch, "ABC"));
  // No path of the script may reach the host outside the scratch folder.
  disk.ConfineHostPaths((root / "work").string());
  kolu::host::ProcessEnvironment environment;
  kolu::host::KeyScript parsed = kolu::host::ParseKeyScript(keys);
  kolu::host::ScriptedKeys scriptedKeys(parsed.Error.empty() ? std::move(parsed.Keys)
                                                             : std::vector<kolu::host::ScriptedKey>());
  kolu::host::ScreenConsole console;
  kolu::HostServices services;
  services.Console = &console;
  services.Disk = &disk;
  services.Environment = &environment;
  scriptedKeys.Attach(services);
  const std::unique_ptr<kolu::RunState> state = kolu::test::NewRunState(services);
  console.Attach(&state->Screen);
  state->LineLimit = 20000;
  kolu::startup::RunMainSequence(
      *state, {(root / "SCRIPT").string(), (root / "TEXT").string()});
  return 0;
}
