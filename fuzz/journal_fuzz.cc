// Reads an install journal from fuzzer bytes and, when every record passes the checks, undoes
// it onto a scratch folder that stands for drive C. Bytes that begin with "SIGN\n" are record
// lines to which the harness adds their checks (as the writer does), so that the checks of the
// records and the undo itself are reached, not only the refusal of a journal that does not
// match its checks. Host paths and every other drive reach a disk without files: the undo
// cannot touch anything outside the scratch folder.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/disk/drive_map.h"
#include "host/disk/no_disk.h"
#include "host/disk/posix_disk.h"
#include "test/test_support.h"
#include "tools/journal_file.h"
#include "tools/undo.h"

namespace {

namespace fs = std::filesystem;

// The record lines of `text`, written as a journal with their checks.
void WriteSigned(const std::string& path, std::string_view text) {
  kolu::tools::JournalWriter writer;
  if (writer.Create(path) != 0) return;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    std::vector<std::string> fields;
    for (size_t start = 0; start <= line.size();) {
      size_t space = line.find(' ', start);
      if (space == std::string_view::npos) space = line.size();
      fields.emplace_back(line.substr(start, space - start));
      start = space + 1;
    }
    const std::string kind = fields.front();
    fields.erase(fields.begin());
    writer.Append(kind, fields, false);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const kolu::test::ScratchFolder scratch("kolu-journal-fuzz");
  const fs::path root = scratch.Root();
  const fs::path drive = root / "C";
  const std::string journal = (root / "journal").string();
  std::error_code ec;
  fs::remove_all(drive, ec);
  fs::remove(journal, ec);
  fs::create_directories(drive / "SUB");
  std::ofstream(drive / "OLD.TXT") << "old";

  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.starts_with("SIGN\n")) {
    WriteSigned(journal, bytes.substr(5));
  } else {
    std::ofstream(journal, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const kolu::tools::JournalContent content = kolu::tools::ReadJournal(journal);
  if (!content.Error.empty() || !kolu::tools::CheckJournal(content).empty()) return 0;

  kolu::host::DriveFolders folders;
  folders[2] = drive.string();
  kolu::host::PosixDisk folderDisk(folders);
  kolu::host::NoDisk nothing;
  kolu::host::DriveMap drives(nothing);
  drives.Map(2, &folderDisk);
  kolu::tools::Undo(drives, content, (size & 1) != 0);
  return 0;
}
