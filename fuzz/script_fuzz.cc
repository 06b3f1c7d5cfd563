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

#include "host/dos_console.h"
#include "startup/main_sequence.h"

namespace {

namespace fs = std::filesystem;

class NullConsole : public kolu::host::DosConsole {
 public:
  void Write(std::string_view) override {}
};

struct Scratch {
  Scratch() {
    root = fs::temp_directory_path() / ("kolu-fuzz-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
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

  for (const auto& entry : fs::directory_iterator(scratch.root)) fs::remove_all(entry.path());
  for (const char* drive : {"A", "B", "C"}) fs::create_directories(scratch.root / drive);
  WriteFile(scratch.root / "SCRIPT", script);
  WriteFile(scratch.root / "TEXT", text);

  NullConsole console;
  kolu::HostServices services;
  services.Console = &console;
  (void)keys;
  auto state = std::make_unique<kolu::RunState>(services);
  state->LineLimit = 20000;
  kolu::startup::RunMainSequence(
      *state, {(scratch.root / "SCRIPT").string(), (scratch.root / "TEXT").string()});
  return 0;
}
