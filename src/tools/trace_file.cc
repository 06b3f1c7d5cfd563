#include "tools/trace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "host/text/charset.h"

namespace kolu::tools {

std::FILE* OpenPrivateFile(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "w");
  if (file == nullptr) close(fd);
  return file;
}

TraceFile::TraceFile(const std::string& path) : file_(OpenPrivateFile(path)), path_(path) {
  if (file_ == nullptr) throw std::runtime_error("cannot write the trace file " + path + ": " + std::strerror(errno));
}

TraceFile::~TraceFile() {
  if (inLine_) Put("\n");  // a line the run left on its way out
  if (std::fclose(file_) != 0 && error_ == 0) error_ = errno;
}

void TraceFile::Put(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() && error_ == 0) error_ = errno;
}

void TraceFile::Flush() {
  if (std::fflush(file_) != 0 && error_ == 0) error_ = errno;
}

void TraceFile::LineBegins(uint32_t number, std::string_view text) {
  if (inLine_) LineEnds();
  Put(std::to_string(number) + ": ");
  Put(host::Utf8Shown(text));
  Flush();
  inLine_ = true;
  noted_ = false;
}

void TraceFile::Note(std::string_view what) {
  // A note outside a body line (a pass, the start) stands on a line of its own.
  if (!inLine_) {
    Put("=> ");
    Put(host::Utf8Shown(what));
    Put("\n");
    Flush();
    return;
  }
  Put(noted_ ? "; " : " => ");
  Put(host::Utf8Shown(what));
  noted_ = true;
}

void TraceFile::LineEnds() {
  Put("\n");
  Flush();
  inLine_ = false;
}

std::string TraceFile::Problem() const {
  return error_ == 0 ? std::string() : "kolu: the trace file " + path_ + " is not whole: " + std::strerror(error_);
}

}  // namespace kolu::tools
