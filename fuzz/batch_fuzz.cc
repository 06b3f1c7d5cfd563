// Runs a batch file from fuzzer bytes: the batch file, then two NUL bytes, then a key script for
// its PAUSE, CHOICE and MORE. It is A:\FUZZ.BAT on a scratch folder mapped as drives A to C
// (A:\OTHER.BAT, a second batch file that CALL and GOTO can reach, holds the same bytes), run
// as EXEC runs it, with the virtual clock of the key script and no command runner, so that no
// host program can start.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "commands/command_line.h"
#include "fuzz_host.h"
#include "host/disk/drive_map.h"
#include "host/disk/posix_disk.h"
#include "run/program_end.h"
#include "statements/statements.h"
#include "test/test_support.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const kolu::test::ScratchFolder scratch("kolu-batch-fuzz");
  const fs::path root = scratch.Root();
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const size_t cut = rest.find(std::string_view("\0\0", 2));
  const std::string_view batch = rest.substr(0, cut);
  const std::string_view keys = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 2);

  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(root, ignored)) fs::remove_all(entry.path(), ignored);
  fs::create_directories(root / "work", ignored);
  fs::current_path(root / "work", ignored);

  kolu::host::PosixDisk folders(kolu::test::ScratchDrives(scratch, "ABC"));
  folders.ConfineHostPaths((root / "work").string());
  kolu::host::DriveMap disk(folders);
  for (int d = 0; d < 3; ++d) disk.Map(d, &folders);
  scratch.Write("a/FUZZ.BAT", batch);
  scratch.Write("a/OTHER.BAT", batch);

  FuzzHost host(disk, keys);
  try {
    kolu::statements::RunCommandLine(host.State(), kolu::commands::CommandLine{"A:\\FUZZ.BAT", ""});
  } catch (const kolu::run::ProgramEnd&) {
    // A key that cannot come ends the program, as it ends a run.
  }
  return 0;
}
