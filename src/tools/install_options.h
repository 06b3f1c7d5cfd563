// The options of the installation tools, before the two names: --dry-run, --journal FILE,
// --undo FILE and --force. They are taken off the front of the command line; what is left
// reaches the main sequence as it was given.
#pragma once

#include <string>
#include <vector>

namespace kolu::tools {

struct InstallOptions {
  bool DryRun = false;
  std::string Journal;
  std::string Undo;
  bool Force = false;
  /// What is wrong with the options, or empty text.
  std::string Error;
};

/// Takes the tools' options off the front of `args` ("--journal FILE" or "--journal=FILE"); a
/// word that is none of them ends the options, and "--" is taken as their end.
InstallOptions TakeInstallOptions(std::vector<std::string>& args);

}  // namespace kolu::tools
