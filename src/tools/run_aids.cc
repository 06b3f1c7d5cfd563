#include "tools/run_aids.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "host/keys/key_script.h"

namespace kolu::tools {
RunAids::RunAids(const std::string& tracePath, const std::string& recordPath, const std::string& castPath) {
  if (!recordPath.empty()) recordPath_ = recordPath;
  if (!tracePath.empty()) trace_ = std::make_unique<TraceFile>(tracePath);
  if (!castPath.empty()) cast_ = std::make_unique<CastFile>(castPath);
  if (recordPath_) {
    // The file is there from the start, so that one that cannot be written stops the run
    // before anything happens; it holds no key yet.
    std::FILE* file = OpenPrivateFile(*recordPath_);
    if (file == nullptr)
      throw std::runtime_error("cannot write the key file " + *recordPath_ + ": " + std::strerror(errno));
    std::fclose(file);
  }
}

RunAids::~RunAids() = default;

HostServices RunAids::Services(HostServices services) {
  if (recordPath_ && services.Keys != nullptr && services.Clock != nullptr) {
    recorder_ =
        std::make_unique<host::RecordingKeySource>(*services.Keys, *services.Clock, [this] { WriteRecording(); });
    services.Keys = recorder_.get();
  }
  if (cast_) {
    cast_->Attach(services.Renderer, services.Clock);
    services.Renderer = cast_.get();
  }
  return services;
}

host::KeyWaitWatcher* RunAids::KeyWaits(host::KeyWaitWatcher* watcher) {
  if (!cast_) return watcher;
  cast_->WatchAfter(watcher);
  return cast_.get();
}

std::unique_ptr<engine::LineTrace> RunAids::StartTrace(RunState& state) {
  if (!trace_) return nullptr;
  return std::make_unique<engine::LineTrace>(state, *trace_);
}

void RunAids::WriteRecording() {
  // The whole recording anew after every key: the file is a sound key script at every moment,
  // also when the run is killed.
  const std::string text = host::KeyScriptText(recorder_->Keys());
  std::FILE* file = OpenPrivateFile(*recordPath_);
  bool whole = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (file != nullptr && std::fclose(file) != 0) whole = false;
  if (!whole && recordProblem_.empty())
    recordProblem_ = "kolu: the key file " + *recordPath_ + " is not whole: " + std::strerror(errno);
}

std::string RunAids::Finish() {
  std::string problems = trace_ ? trace_->Problem() : std::string();
  if (cast_) {
    cast_->Finish();
    if (!cast_->Problem().empty()) problems += (problems.empty() ? "" : "\n") + cast_->Problem();
  }
  if (!recordProblem_.empty()) problems += (problems.empty() ? "" : "\n") + recordProblem_;
  return problems;
}

}  // namespace kolu::tools
