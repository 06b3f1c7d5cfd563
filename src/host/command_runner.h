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
};

}  // namespace kolu::host
