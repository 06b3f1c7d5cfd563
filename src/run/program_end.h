// Ends of the program: thrown from wherever the run stops and caught by the main sequence,
// so that the terminal, the function-key table and the clock are restored on every way out.
#pragma once

#include <string>
#include <string_view>

#include "host/disk/disk.h"

namespace kolu::run {

struct ProgramEnd {
  int ExitCode = 0;
  /// One line for standard error, written after the terminal has been restored; empty for the
  /// ends the program makes itself.
  std::string Report;
};

/// The exit codes of the ends that are not I/O errors, following sysexits.h where one fits.
/// The I/O error numbers below are exit codes too; the two ranges never meet.
enum class ExitCode : int {
  kSuccess = 0,            ///< the end of the script, HALT
  kReported = 1,           ///< strict mode: the run ended well but its run report is not empty
  kUsage = 64,             ///< EX_USAGE: a wrong command line
  kScriptError = 65,       ///< EX_DATAERR: a fatal script error
  kNoInput = 66,           ///< EX_NOINPUT: the script or the text file cannot be opened
  kTerminalUnusable = 69,  ///< EX_UNAVAILABLE: standard output is a terminal that cannot be drawn on
  kOutOfMemory = 71,       ///< EX_OSERR: the run ran out of memory
  kCannotCreate = 73,      ///< EX_CANTCREAT: the install journal cannot be made
  kTemporaryFailure = 75,  ///< EX_TEMPFAIL: another program wrote an image while the run had it
  kOutputFailed = 74,      ///< EX_IOERR: DOS output could not be written to standard output
  kBadConfiguration = 78,  ///< EX_CONFIG: the key script cannot be read, KOLU_CURRENT_DRIVE is no letter
  kKeysRanOut = 79,        ///< the script waited for a key and none could come any more
};

inline constexpr int Code(ExitCode code) { return static_cast<int>(code); }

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

/// Ends the program with exit code 0: the end of the script, HALT.
[[noreturn]] void EndProgram();
/// Ends the program after a fatal script error (its message is already written).
[[noreturn]] void EndAtScriptError();
/// Ends the program with `code` and a line for standard error (none when empty).
[[noreturn]] void EndProgram(ExitCode code, std::string report = {});
/// Ends the program with 128 and the signal's number (130 for Ctrl-C, 143 for SIGTERM) when a
/// signal has asked the run to end (see host::DeferEndingSignals); else returns.
void EndIfInterrupted();
/// Ends the program with the numbered I/O error report concerning `file`: a DOS path (Shift-JIS)
/// or a host path (the host's own text), each shown in UTF-8.
[[noreturn]] void IoError(IoErrorNumber number, const host::DiskPath& file);
/// The report number for a failed system call with `err`: `writing` tells a read from a write.
IoErrorNumber IoErrorFromErrno(int err, bool writing);
/// Ends the program with the I/O error report of a failed host call with `err` on `file`.
[[noreturn]] void FailIo(int err, bool writing, const host::DiskPath& file);
/// Closes a file a statement opened; a failure ends the program with the I/O error report.
void CloseFile(host::DosFile& file, bool writing, const host::DiskPath& name);
/// The text of the report, as it appears on standard error.
std::string IoErrorReport(IoErrorNumber number, const host::DiskPath& file);

}  // namespace kolu::run
