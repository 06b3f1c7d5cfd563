// Running another program, as EXEC does: the program runs to its end with its words as its
// arguments, no command interpreter in between, while it has the terminal.
#pragma once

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
  /// The host path of the executable file that `program` names, as Run finds it: itself when it
  /// holds a "/", else the first match on the search path. Empty when there is none.
  virtual std::string Find(const std::string&) const { return {}; }
  /// Whether the person installing allows host programs other than the Shell() program
  /// (--allow-programs, KOLU_ALLOW_PROGRAMS=1). Without it EXEC starts none of them.
  virtual bool AllowsPrograms() const { return false; }
  /// Told of each command EXEC did not start because host programs are not allowed: `shown` is
  /// the command line as the report shows it.
  virtual void NotAllowed(const std::string& shown) { (void)shown; }
};

/// A command runner that hands every call on to the one below it, so that a decorator (the line
/// trace, the install journal) holds only the calls it watches.
class RunnerDecorator : public CommandRunner {
 public:
  explicit RunnerDecorator(CommandRunner& below) : below_(below) {}
  RunnerDecorator(const RunnerDecorator&) = delete;
  RunnerDecorator& operator=(const RunnerDecorator&) = delete;
  int Run(const std::string& program, const std::vector<std::string>& arguments) override {
    return below_.Run(program, arguments);
  }
  std::string Shell() const override { return below_.Shell(); }
  std::string Find(const std::string& program) const override { return below_.Find(program); }
  bool AllowsPrograms() const override { return below_.AllowsPrograms(); }
  void NotAllowed(const std::string& shown) override { below_.NotAllowed(shown); }

 protected:
  CommandRunner& below_;
};

}  // namespace kolu::host
