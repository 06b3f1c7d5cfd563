/*
 * Turns the final screen into up to two files, one of text and one of raw planes. WriteScreenFiles
 * pairs each destination with the function that makes its contents, and WriteFile reports failure
 * as a reason string, where empty means success. One file's failure does not stop the other.
 */
#include "host/terminal/screen_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/disk/file_kind.h"
#include "host/terminal/glyphs.h"

namespace kolu::host {
namespace {

// Writes `bytes` to `path` whole; returns the reason when that fails. Only a regular file (or a
// new one) is written: a FIFO without a reader would hold the end of the program up for ever.
std::string WriteFile(const char* path, const std::string& bytes) {
  std::string_view kind = SpecialFileKind(path);
  if (!kind.empty()) return "it is " + std::string(kind) + ", not a regular file";
  // There is no O_TRUNC: nothing is emptied until fstat has shown a regular file. O_NONBLOCK keeps
  // the open from hanging should a FIFO have taken the path since the check above.
  int fd = ::open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return std::strerror(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return "not a regular file";
  }
  std::string why;
  size_t done = 0;
  if (::ftruncate(fd, 0) != 0) why = std::strerror(errno);
  // write may take only part of the bytes, so the loop goes on from done. A return of 0 counts as
  // a full disk, or the loop could spin for ever.
  while (why.empty() && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += static_cast<size_t>(n);
    else if (n < 0 && errno == EINTR) continue;
    else why = std::strerror(n < 0 ? errno : ENOSPC);
  }
  // Some file systems report a failed write only at close; an earlier reason is kept, as it came
  // first.
  if (::close(fd) != 0 && why.empty()) why = std::strerror(errno);
  return why;
}

}  // namespace

std::string VramBytes(const console::TextScreen& screen) {
  std::string bytes;
  bytes.reserve(2 * console::kPlaneBytes);
  for (const auto* plane : {&screen.Chars, &screen.Attrs}) {
    for (uint16_t word : *plane) {
      // Low byte first whatever the host's byte order: 0x2441 becomes 41 24.
      bytes += static_cast<char>(word & 0xFF);
      bytes += static_cast<char>(word >> 8);
    }
  }
  return bytes;
}

std::string WriteScreenFiles(const console::TextScreen& screen, const ScreenFile& text, const ScreenFile& vram) {
  std::string report;
  const std::pair<const ScreenFile*, std::string (*)(const console::TextScreen&)> files[] = {
      {&text, ScreenText},
      {&vram, VramBytes},
  };
  for (const auto& [file, contents] : files) {
    if (file->Path.empty()) continue;
    // The contents are built only for a file that was asked for.
    std::string why = WriteFile(file->Path.c_str(), contents(screen));
    if (why.empty()) continue;
    // The newline goes between two reports, so the text never ends with one.
    if (!report.empty()) report += '\n';
    report += "kolu: cannot write " + file->From + " file " + file->Path + ": " + why;
  }
  return report;
}

}  // namespace kolu::host
