// --trace FILE, --record FILE and --cast FILE (KOLU_TRACE, KOLU_RECORD, KOLU_CAST) beside a run.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/line_trace.h"
#include "host/host_services.h"
#include "host/keys/key_recorder.h"
#include "run/run_state.h"
#include "tools/cast_file.h"
#include "tools/trace_file.h"

namespace kolu::tools {

/// The trace, the key recording and the cast one run asked for. None is in the environment of
/// the programs EXEC starts, so that another installer does not write into the same files.
class RunAids {
 public:
  /// Makes the files (none for an empty path); throws std::runtime_error with the reason when
  /// one cannot be made.
  RunAids(const std::string& tracePath, const std::string& recordPath, const std::string& castPath);
  ~RunAids();

  /// `services` with the recording key source in place of their keys, when a recording was
  /// asked for, and the cast in front of their renderer, when a cast was.
  HostServices Services(HostServices services);
  /// Who is told of the run's key waits: the cast, which passes them on to `watcher`, or
  /// `watcher` itself without a cast.
  host::KeyWaitWatcher* KeyWaits(host::KeyWaitWatcher* watcher);
  /// Starts the trace on the run; the trace must go before the state does.
  std::unique_ptr<engine::LineTrace> StartTrace(RunState& state);
  /// Ends the cast after the run's last screen; then the lines for standard error about a file
  /// that could not be written in full (empty if none).
  std::string Finish();

 private:
  void WriteRecording();

  std::unique_ptr<TraceFile> trace_;
  std::optional<std::string> recordPath_;
  std::unique_ptr<host::RecordingKeySource> recorder_;
  std::string recordProblem_;
  std::unique_ptr<CastFile> cast_;
};

}  // namespace kolu::tools
