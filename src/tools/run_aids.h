// --trace FILE and --record FILE beside a run: the options table puts them into KOLU_TRACE
// and KOLU_RECORD.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/line_trace.h"
#include "host/host_services.h"
#include "host/keys/key_recorder.h"
#include "run/run_state.h"
#include "tools/trace_file.h"

namespace kolu::tools {

/// The trace and the key recording one run asked for in KOLU_TRACE and KOLU_RECORD. Both
/// variables are taken out of the environment, so that a program EXEC starts (another
/// installer, say) does not write into the same files.
class RunAids {
 public:
  /// Makes the files; throws std::runtime_error with the reason when one cannot be made.
  RunAids();
  ~RunAids();

  /// `services` with the recording key source in place of their keys, when a recording was
  /// asked for.
  HostServices Services(HostServices services);
  /// Starts the trace on the run; the trace must go before the state does.
  std::unique_ptr<engine::LineTrace> StartTrace(RunState& state);
  /// Lines for standard error about a file that could not be written in full; empty if none.
  std::string Problems() const;

 private:
  void WriteRecording();

  std::unique_ptr<TraceFile> trace_;
  std::optional<std::string> recordPath_;
  std::unique_ptr<host::RecordingKeySource> recorder_;
  std::string recordProblem_;
};

}  // namespace kolu::tools
