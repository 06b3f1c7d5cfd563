/*
 * Stops the run by throwing a ProgramEnd, which carries the exit code and an optional report line
 * up the stack while destructors run on the way. It does not derive from std::exception, so a
 * handler for that type lets it pass. A failed host call goes through FailIo, which turns the
 * errno value into a report number, and then IoError, which uses that number as both exit code and
 * report text.
 */
#include "run/program_end.h"

#include <cerrno>

#include "host/signals/ending_signals.h"

namespace kolu::run {

void EndProgram() { throw ProgramEnd{0, {}}; }

void EndAtScriptError() { EndProgram(ExitCode::kScriptError); }

void EndProgram(ExitCode code, std::string report) { throw ProgramEnd{Code(code), std::move(report)}; }

void EndIfInterrupted() {
  // A result of 0 means that no signal is pending, and the run goes on.
  if (const int signal = host::PendingEndingSignal()) throw ProgramEnd{128 + signal, {}};
}

void IoError(IoErrorNumber number, const host::DiskPath& file) {
  throw ProgramEnd{static_cast<int>(number), IoErrorReport(number, file)};
}

void FailIo(int err, bool writing, const host::DiskPath& file) { IoError(IoErrorFromErrno(err, writing), file); }

void CloseFile(host::DosFile& file, bool writing, const host::DiskPath& name) {
  // A full disk met on closing (ENOSPC) ends the run with 102, just as in a failed write.
  if (int err = file.Close()) FailIo(err, writing, name);
}

IoErrorNumber IoErrorFromErrno(int err, bool writing) {
  switch (err) {
    case ENOENT: return IoErrorNumber::kFileNotFound;
    case ENOTDIR: return IoErrorNumber::kPathNotFound;
    case EMFILE:
    case ENFILE: return IoErrorNumber::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS: return IoErrorNumber::kAccessDenied;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return IoErrorNumber::kDiskFull;
    case EBADF: return IoErrorNumber::kFileNotOpen;
    // Only errors not listed above depend on the direction: EIO gives 101 when writing and 100
    // when reading.
    default: return writing ? IoErrorNumber::kDiskWriteError : IoErrorNumber::kDiskReadError;
  }
}

std::string IoErrorReport(IoErrorNumber number, const host::DiskPath& file) {
  // This text stays only for a number without a case below, so a new IoErrorNumber needs one too.
  const char* what = "I/O error";
  switch (number) {
    case IoErrorNumber::kFileNotFound: what = "file not found"; break;
    case IoErrorNumber::kPathNotFound: what = "path not found"; break;
    case IoErrorNumber::kTooManyOpenFiles: what = "too many open files"; break;
    case IoErrorNumber::kAccessDenied: what = "access denied"; break;
    case IoErrorNumber::kDiskReadError: what = "disk read error"; break;
    case IoErrorNumber::kDiskWriteError: what = "disk write error"; break;
    case IoErrorNumber::kDiskFull: what = "disk full"; break;
    case IoErrorNumber::kFileNotOpen: what = "file not open"; break;
  }
  return "kolu: I/O error " + std::to_string(static_cast<int>(number)) + " (" + what + "): " + file.Shown();
}

}  // namespace kolu::run
