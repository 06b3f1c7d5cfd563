// --trace FILE: the trace of a run written into a file as the run goes, one line per script
// line, "NUMBER: TEXT => what it decided; what it did". The lines gather in a buffer of 64 KB
// that goes out when it is full, before EXEC starts a program, whenever the run waits for a
// key, at the end, and from the handlers of the signals that end the program (a crash
// included), so a run that waits or is ended shows the line it was on. Only kill -9 takes the
// buffer with it.
#pragma once

#include <cstdio>
#include <string>

#include "host/trace_sink.h"

namespace kolu::tools {

/// Opens `path` for writing from its start, made when missing: readable by its owner only, as
/// a trace and a key recording hold what the person typed; a program EXEC starts does not
/// inherit it. Null, with errno set, when it cannot.
std::FILE* OpenPrivateFile(const std::string& path);

class TraceFile : public host::TraceSink {
 public:
  /// Makes (or empties) the file, as OpenPrivateFile; throws std::runtime_error with the reason
  /// when it cannot.
  explicit TraceFile(const std::string& path);
  ~TraceFile() override;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  void LineBegins(uint32_t number, std::string_view text) override;
  void Note(std::string_view what) override;
  void LineEnds() override;
  void Flush() override;
  /// What a signal handler may do: write out the buffer with write(2) alone.
  void FlushFromSignal();

  /// A line for standard error when the file could not be written in full; empty if it was.
  std::string Problem() const;

 private:
  static constexpr size_t kBuffer = 64 << 10;
  void Put(std::string_view text);
  /// Writes out what the buffer holds (Flush, and the destructor, which calls nothing virtual).
  void WriteBuffer();
  void WriteOut(const char* bytes, size_t size);

  int fd_;
  std::string path_;
  char buffer_[kBuffer];
  volatile size_t used_ = 0;
  volatile size_t written_ = 0;
  volatile bool inLine_ = false;
  bool noted_ = false;
  int error_ = 0;
};

}  // namespace kolu::tools
