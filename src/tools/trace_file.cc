#include "tools/trace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "host/signals/ending_signals.h"
#include "host/text/charset.h"

namespace kolu::tools {
namespace {

// The trace that a signal ending the program writes out (one per run).
std::atomic<TraceFile*> active{nullptr};

void FlushAtSignal() {
  if (TraceFile* trace = active.load()) trace->FlushFromSignal();
}

}  // namespace

std::FILE* OpenPrivateFile(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "w");
  // fdopen takes over the descriptor only when it succeeds.
  if (file == nullptr) close(fd);
  return file;
}

TraceFile::TraceFile(const std::string& path)
    : fd_(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)), path_(path) {
  if (fd_ < 0) throw std::runtime_error("cannot write the trace file " + path + ": " + std::strerror(errno));
  active.store(this);
  host::SetSignalFlush(FlushAtSignal);
}

TraceFile::~TraceFile() {
  if (inLine_) Put("\n");  // a line the run left on its way out
  WriteBuffer();
  host::SetSignalFlush(nullptr);
  active.store(nullptr);
  if (close(fd_) != 0 && error_ == 0) error_ = errno;
}

void TraceFile::WriteOut(const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd_, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (error_ == 0) error_ = n < 0 ? errno : EIO;
      return;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

void TraceFile::Put(std::string_view text) {
  if (used_ + text.size() > kBuffer) WriteBuffer();
  if (text.size() > kBuffer) {
    WriteOut(text.data(), text.size());
    return;
  }
  std::memcpy(buffer_ + used_, text.data(), text.size());
  // The bytes stand before the count that a signal handler reads.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  used_ = used_ + text.size();
}

void TraceFile::Flush() { WriteBuffer(); }

void TraceFile::WriteBuffer() {
  while (written_ < used_) {
    ssize_t n = write(fd_, buffer_ + written_, used_ - written_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (error_ == 0) error_ = n < 0 ? errno : EIO;
      break;
    }
    written_ = written_ + static_cast<size_t>(n);
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  used_ = 0;
  written_ = 0;
}

void TraceFile::FlushFromSignal() {
  // Only write(2): what the buffer holds past what already went out, and the line's end.
  const size_t used = used_, written = written_;
  if (used > written) {
    ssize_t ignored = write(fd_, buffer_ + written, used - written);
    (void)ignored;
  }
  if (inLine_) {
    ssize_t ignored = write(fd_, "\n", 1);
    (void)ignored;
  }
}

void TraceFile::LineBegins(uint32_t number, std::string_view text) {
  if (inLine_) LineEnds();
  Put(std::to_string(number) + ": ");
  Put(host::Utf8Shown(text));
  inLine_ = true;
  noted_ = false;
}

void TraceFile::Note(std::string_view what) {
  // A note outside a body line (a pass, the start) stands on a line of its own.
  if (!inLine_) {
    Put("=> ");
    Put(host::Utf8Shown(what));
    Put("\n");
    return;
  }
  Put(noted_ ? "; " : " => ");
  Put(host::Utf8Shown(what));
  noted_ = true;
}

void TraceFile::LineEnds() {
  Put("\n");
  inLine_ = false;
}

std::string TraceFile::Problem() const {
  return error_ == 0 ? std::string() : "kolu: the trace file " + path_ + " is not whole: " + std::strerror(error_);
}

}  // namespace kolu::tools
