/*
 * Begins a replacement, fills it, completes it and places it; a failure at one step returns before
 * the next, so Complete is not called when `write` answers false.
 */
#include "commands/whole_file.h"

#include <cerrno>

#include "host/disk/disk.h"

namespace kolu::commands {

WholeFileResult WriteWholeFile(host::Disk& disk, const std::string& target,
                               const std::function<bool(host::DosFile&)>& write) {
  host::ReplacementResult begun = disk.BeginReplacement(target, "");
  if (!begun.File) {
    // These three errors mean the target or its medium refuses writing; any other counts as not
    // creatable.
    const bool refused = begun.Error == EACCES || begun.Error == EPERM || begun.Error == EROFS;
    return refused ? WholeFileResult::kCannotReplace : WholeFileResult::kCannotCreate;
  }
  // A replacement that is not placed is removed again when it goes.
  if (!write(begun.File->File()) || begun.File->Complete() != 0) return WholeFileResult::kNotWritten;
  return begun.File->Place(false) == 0 ? WholeFileResult::kWritten : WholeFileResult::kCannotReplace;
}

}  // namespace kolu::commands
