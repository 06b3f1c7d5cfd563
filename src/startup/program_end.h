// Ends of the program: thrown from wherever the run stops and caught by the main sequence,
// so that the terminal, the function-key table and the clock are restored on every way out.
#pragma once

#include <string>
#include <string_view>

#include "host/disk/disk.h"

namespace kolu::startup {

struct ProgramEnd {
  int ExitCode = 0;
  /// One line for standard error, written after the terminal has been restored; empty for the
  /// ends the program makes itself.
  std::string Report;
};

/// The numbers of the I/O error report; each is also the exit code.
enum class IoErrorNumber : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kDiskReadError = 100,
  kDiskWriteError = 101,
  kDiskFull = 102,
  kFileNotOpen = 103,
};

/// Ends the program with exit code 0, as every end that the program makes itself.
[[noreturn]] void EndProgram();
/// Ends the program with the numbered I/O error report concerning `file`: a DOS path (Shift-JIS)
/// or a host path (the host's own text), each shown in UTF-8.
[[noreturn]] void IoError(IoErrorNumber number, const host::DiskPath& file);
/// The report number for a failed system call with `err`: `writing` tells a read from a write.
IoErrorNumber IoErrorFromErrno(int err, bool writing);
/// The text of the report, as it appears on standard error.
std::string IoErrorReport(IoErrorNumber number, const host::DiskPath& file);

}  // namespace kolu::startup
