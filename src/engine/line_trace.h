// The trace of a run: each body line the statement loop runs goes to a trace sink with what it
// decided (a condition's result, a branch taken or passed over, a loop's count, a jump's
// target, the values stored) and what it did on the disk, the DOS console and through EXEC.
// Decisions are read from the run's state before and after the line, so the statements know
// nothing of the trace, and a run without one pays a single pointer test per line.
#pragma once

#include <memory>
#include <string_view>

#include "host/trace_sink.h"
#include "run/run_state.h"

namespace kolu::engine {

class LineTrace final : public LineRunner {
 public:
  /// Traces the body lines of `state` into `sink` from now on: the run's disk, console and
  /// command runner are watched through stand-ins that hand every call on. Made before the
  /// run starts; the run must end before the trace goes.
  LineTrace(RunState& state, host::TraceSink& sink);
  ~LineTrace();
  LineTrace(const LineTrace&) = delete;
  LineTrace& operator=(const LineTrace&) = delete;

  /// Runs one body line as the statement loop does, with its trace entry around it.
  void RunLine(const CountedString& line) override;
  /// Adds what the line did to its entry; `inLineOnly` drops it outside a body line.
  void Note(std::string_view what, bool inLineOnly = false);
  void Flush() override { sink_.Flush(); }

 private:
  struct Watchers;
  RunState& state_;
  host::TraceSink& sink_;
  std::unique_ptr<Watchers> watchers_;
  HostServices original_;
  bool inLine_ = false;
  int notes_ = 0;
  int dropped_ = 0;
};

}  // namespace kolu::engine
