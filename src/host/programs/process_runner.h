// The programs of the host that EXEC starts: found on the search path, run with posix_spawn
// in the environment the run gives them, the terminal handed over while they run.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/command_runner.h"

namespace kolu::host {

/// The host path of the executable file that `program` names: itself when it holds a "/", else
/// the first match on `searchPath` (folders parted by ":"). Empty when there is none (missing, a
/// folder, no execute permission).
std::string FindExecutable(const std::string& program, std::string_view searchPath);

/// The folders a bare program name is looked for in when PATH is not set.
inline constexpr std::string_view kDefaultSearchPath = "/usr/local/bin:/usr/bin:/bin";

/// Runs programs with posix_spawn. Around the child the terminal is handed over: `suspend`
/// gives it back in its normal mode before the child starts, `resume` takes it again after.
class ProcessRunner : public CommandRunner {
 public:
  /// `searchPath`: where a bare program name is looked for (PATH; the usual folders when it is
  /// not set); `environment`: the "NAME=value" entries every program gets; `allowsPrograms`:
  /// whether EXEC may start host programs other than `shell`.
  ProcessRunner(std::string shell, std::optional<std::string> searchPath, std::vector<std::string> environment,
                bool allowsPrograms = true);
  void SetTerminalHandOver(std::function<void()> suspend, std::function<void()> resume) {
    suspend_ = std::move(suspend);
    resume_ = std::move(resume);
  }
  int Run(const std::string& program, const std::vector<std::string>& arguments) override;
  std::string Shell() const override { return shell_; }
  bool AllowsPrograms() const override { return allowsPrograms_; }
  std::string Find(const std::string& program) const override { return FindExecutable(program, searchPath_); }

 private:
  std::string shell_;
  bool allowsPrograms_;
  std::string searchPath_;
  std::vector<std::string> environment_;
  std::function<void()> suspend_;
  std::function<void()> resume_;
};

}  // namespace kolu::host
