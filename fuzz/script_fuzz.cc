// Runs a whole script from fuzzer bytes: script, then two NUL bytes, then the text file, then two
// NUL bytes, then a key script, and optionally two NUL bytes, "IMG" and changes to a disk image.
// The run uses a scratch folder mapped as drives A to C, the virtual clock of the key script, and
// a bound on the lines executed so that jumps end. With an image part, drive C is a small FAT12
// disk image instead: a well-formed one, with each three bytes of the part (offset low, offset
// high, value) changing one byte of it, so that the image layer meets images that are nearly
// right as well as ones it must refuse.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/main_sequence.h"
#include "fuzz_host.h"
#include "host/disk/drive_map.h"
#include "host/disk/posix_disk.h"
#include "host/image/image_disk.h"
#include "test/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string_view NextPart(std::string_view& rest) {
  size_t cut = rest.find(std::string_view("\0\0", 2));
  std::string_view part = rest.substr(0, cut);
  rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 2);
  return part;
}

// A 128 KB FAT12 disk of 1024-byte sectors: one reserved sector, two FATs of one sector, a root
// of 64 entries holding README.TXT (cluster 2) and the directory SUB (cluster 3).
std::string TemplateImage() {
  std::string image(128 * 1024, '\0');
  auto put = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) image[at++] = static_cast<char>(b);
  };
  auto text = [&](size_t at, std::string_view bytes) { image.replace(at, bytes.size(), bytes); };
  put(0, {0xEB, 0x3C, 0x90});
  text(3, "KOLUFUZZ");
  put(11, {0x00, 0x04, 1, 1, 0, 2, 64, 0, 128, 0, 0xFE, 1, 0, 8, 0, 2, 0});
  for (size_t fat : {1024u, 2048u}) put(fat, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  const size_t root = 3 * 1024, data = 5 * 1024;
  text(root, "README  TXT");
  put(root + 11, {0x20});
  put(root + 26, {2, 0, 10, 0, 0, 0});
  text(root + 32, "SUB        ");
  put(root + 43, {0x10});
  put(root + 58, {3, 0});
  text(data, "read me!\r\n");
  text(data + 1024, ".          ");
  put(data + 1024 + 11, {0x10});
  put(data + 1024 + 26, {3, 0});
  text(data + 1056, "..         ");
  put(data + 1056 + 11, {0x10});
  return image;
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
  std::string_view imagePart = NextPart(rest);
  const bool withImage = imagePart.substr(0, 3) == "IMG";

  // A fresh scratch for every input; whatever the last script did to it, the harness never
  // fails on it.
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(root, ignored)) fs::remove_all(entry.path(), ignored);
  fs::create_directories(root / "work", ignored);
  // Host paths without a drive letter are relative to the working directory: keep them in the
  // scratch folder too.
  fs::current_path(root / "work", ignored);
  scratch.Write("SCRIPT", script);
  scratch.Write("TEXT", text);

  kolu::host::PosixDisk folders(kolu::test::ScratchDrives(scratch, "ABC"));
  // No path of the script may reach the host outside the scratch folder.
  folders.ConfineHostPaths((root / "work").string());
  kolu::host::DriveMap disk(folders);
  for (int d = 0; d < 3; ++d) disk.Map(d, &folders);
  std::unique_ptr<kolu::host::image::ImageDisk> image;
  if (withImage) {
    static const std::string kTemplate = TemplateImage();
    std::string bytes = kTemplate;
    for (size_t i = 3; i + 3 <= imagePart.size(); i += 3) {
      const size_t at = (static_cast<uint8_t>(imagePart[i]) | (static_cast<uint8_t>(imagePart[i + 1]) << 8)) * 2;
      bytes[at % bytes.size()] = imagePart[i + 2];
    }
    scratch.Write("C.IMG", bytes);
    std::string error;
    image = kolu::host::image::ImageDisk::Open(scratch.Host("C.IMG"), error);
    // A refused image leaves drive C missing.
    disk.Map(2, image.get());
  }
  FuzzHost host(disk, keys);
  host.State().LineLimit = 20000;
  kolu::engine::RunMainSequence(host.State(), {(root / "SCRIPT").string(), (root / "TEXT").string()});
  // The FAT goes into the image's journal as at the end of a run (putting the image in place,
  // which flushes it to the disk, is left out for speed).
  if (image) image->FlushFilesystem();
  return 0;
}
