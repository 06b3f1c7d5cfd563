// --trace FILE: the trace of a run written into a file as the run goes, one line per script
// line, "NUMBER: TEXT => what it decided; what it did". Each line is on the disk before the
// script line runs and again when it has run, so a run that hangs or is killed shows the line
// it was on.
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

  /// A line for standard error when the file could not be written in full; empty if it was.
  std::string Problem() const;

 private:
  void Put(std::string_view text);
  void Flush();

  std::FILE* file_;
  std::string path_;
  bool inLine_ = false;
  bool noted_ = false;
  int error_ = 0;
};

}  // namespace kolu::tools
