// Writing a file whole or not at all, as COPY and the archiver write their files.
#pragma once

#include <functional>
#include <string>

namespace kolu::host {
class Disk;
class DosFile;
}  // namespace kolu::host

namespace kolu::commands {

enum class WholeFileResult { kWritten, kCannotCreate, kNotWritten, kCannotReplace };

/// `write` fills a new file made beside `target` (a full DOS path) through the disk's
/// replacement; only when it answers true and the file could be closed is it put in the
/// target's place, in one step, so the target holds its old content or the whole new one.
/// Otherwise the new file is removed again. A read-only target (or medium) is refused
/// (kCannotReplace) and stays as it was; a target that cannot be made (a missing folder, a bad
/// name) is kCannotCreate.
WholeFileResult WriteWholeFile(host::Disk& disk, const std::string& target,
                               const std::function<bool(host::DosFile&)>& write);

}  // namespace kolu::commands
