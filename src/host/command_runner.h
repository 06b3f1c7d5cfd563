// Running another program, as EXEC does through the command processor: the host's command
// interpreter runs one command line to its end while the child has the terminal.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kolu::host {

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  /// Runs the command line (host text) and waits for its end. Returns the child's exit status,
  /// or -1 when the interpreter could not be started.
  virtual int Run(const std::string& commandLine) = 0;
};

/// Runs `<shell> -c <command line>`. Around the child the terminal is handed over: `suspend`
/// gives it back in its normal mode before the child starts, `resume` takes it again after.
class ShellRunner : public CommandRunner {
 public:
  explicit ShellRunner(std::string shell) : shell_(std::move(shell)) {}
  void SetTerminalHandOver(std::function<void()> suspend, std::function<void()> resume) {
    suspend_ = std::move(suspend);
    resume_ = std::move(resume);
  }
  int Run(const std::string& commandLine) override;

 private:
  std::string shell_;
  std::function<void()> suspend_;
  std::function<void()> resume_;
};

/// The interpreter KOLU_SHELL names, or /bin/sh.
std::string ShellFromEnvironment();

/// The text as one word of a POSIX shell command line: in single quotes, each quote inside as
/// '\''.
std::string ShellQuote(std::string_view text);

}  // namespace kolu::host
