// Running another program, as EXEC does: the program runs to its end with its words as its
// arguments, no command interpreter in between, while it has the terminal.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kolu::host {

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  /// Runs the program (a host path, or a name looked up on PATH) with `arguments` as its
  /// arguments after its name, and waits for its end. Returns the child's exit status (128 + the
  /// signal that ended it), or -1 when it could not be started.
  virtual int Run(const std::string& program, const std::vector<std::string>& arguments) = 0;
  /// The program that is handed what EXEC cannot run itself (KOLU_SHELL), or empty.
  virtual std::string Shell() const { return {}; }
  /// Whether the person installing allows host programs other than the Shell() program
  /// (--allow-programs, KOLU_ALLOW_PROGRAMS=1). Without it EXEC starts none of them.
  virtual bool AllowsPrograms() const { return false; }
  /// Told of each command EXEC did not start because host programs are not allowed: `shown` is
  /// the command line as the report shows it.
  virtual void NotAllowed(const std::string& shown) { (void)shown; }
};

/// Runs programs with posix_spawn. Around the child the terminal is handed over: `suspend`
/// gives it back in its normal mode before the child starts, `resume` takes it again after.
class ProcessRunner : public CommandRunner {
 public:
  explicit ProcessRunner(std::string shell = {}, bool allowsPrograms = true)
      : shell_(std::move(shell)), allowsPrograms_(allowsPrograms) {}
  void SetTerminalHandOver(std::function<void()> suspend, std::function<void()> resume) {
    suspend_ = std::move(suspend);
    resume_ = std::move(resume);
  }
  int Run(const std::string& program, const std::vector<std::string>& arguments) override;
  std::string Shell() const override { return shell_; }
  bool AllowsPrograms() const override { return allowsPrograms_; }

 private:
  std::string shell_;
  bool allowsPrograms_;
  std::function<void()> suspend_;
  std::function<void()> resume_;
};

/// The program KOLU_SHELL names, or empty.
std::string ShellFromEnvironment();

/// Whether KOLU_ALLOW_PROGRAMS is 1 (as --allow-programs sets it).
bool ProgramsAllowedByEnvironment();

/// The host path of the executable file that `program` names: itself when it holds a "/", else
/// the first match on PATH. Empty when there is none (missing, a folder, no execute permission).
std::string FindExecutable(const std::string& program);

}  // namespace kolu::host
