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

/// `write` fills a new file beside `target` (a full DOS path) under a temporary name; only when
/// it answers true and the file could be closed is the file put in the target's place, in one
/// step, so the target holds its old content or the whole new one. Otherwise the new file is
/// removed again. A read-only target is refused (kCannotReplace) and stays as it was.
WholeFileResult WriteWholeFile(host::Disk& disk, const std::string& target,
                               const std::function<bool(host::DosFile&)>& write);

}  // namespace kolu::commands
