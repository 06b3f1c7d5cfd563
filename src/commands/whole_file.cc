#include "commands/whole_file.h"

#include "host/charset.h"
#include "host/disk/disk.h"
#include "host/disk/dos_names.h"

namespace kolu::commands {

/// The name under which a file is written before it is put in its place.
constexpr std::string_view kTemporaryName = "KOLUCOPY.$$$";

WholeFileResult WriteWholeFile(host::Disk& disk, const std::string& target,
                               const std::function<bool(host::DosFile&)>& write) {
  const std::string temporary = std::string(host::DirectoryPart(target)) + std::string(kTemporaryName);
  host::OpenResult file = disk.Create(temporary);
  if (!file.File) return WholeFileResult::kCannotCreate;
  bool written = write(*file.File);
  if (file.File->Close() != 0) written = false;
  if (!written) {
    disk.Delete(temporary);
    return WholeFileResult::kNotWritten;
  }
  if (disk.Replace(temporary, target) != 0) {
    disk.Delete(temporary);
    return WholeFileResult::kCannotReplace;
  }
  return WholeFileResult::kWritten;
}

}  // namespace kolu::commands
