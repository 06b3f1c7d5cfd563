// The Linux command line in front of the installer's own: options of the usual kind before the
// two names. Each option is one row of a table (its name, its value, the variable it stands
// for, its help line and what it does), so that a new one is one row and, where it needs
// one, a field of Options. Without options the names reach the main sequence as given.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kolu::tools {

/// What the command line asked for.
struct Options {
  /// The words after the options: the script file and the text file, when there are two.
  std::vector<std::string> Names;
  bool Help = false;
  bool Version = false;
  /// The installation tools: a dry run, an install journal, an undo of one (and its --force).
  bool DryRun = false;
  std::string Journal;
  std::string Undo;
  bool Force = false;
  /// The environment variables the options stand for, in the order given; each wins over the
  /// variable's value in the environment.
  std::vector<std::pair<std::string, std::string>> Variables;
  /// What is wrong with the command line (empty when nothing), and the exit code it ends with.
  std::string Error;
  int ErrorCode = 0;
};

struct OptionSpec {
  std::string_view Name;      ///< "--drive"
  std::string_view Value;     ///< what the value stands for in the help ("A=DIR"); empty for a flag
  std::string_view Variable;  ///< the environment variable it stands for, for the help; may be empty
  std::string_view Help;      ///< one line for --help
  /// Takes the option (with its value); returns what is wrong with the value, or empty text.
  std::string (*Apply)(Options& options, std::string_view value);
};

/// Every option, in the order --help lists them.
std::span<const OptionSpec> OptionTable();

/// Reads the options among the names, as GNU programs do: "--name value" or "--name=value",
/// before, between or after the names; "--" ends them, so that a name that begins with "-"
/// stands after it (a lone "-" is a name). "-h" is "--help". An unknown option or a missing
/// value is a usage error.
Options ParseOptions(const std::vector<std::string>& args);

/// The text of --help: the usage line, the options and the environment variables.
std::string HelpText();

/// Puts the variables the options stand for into the environment of this run.
void ApplyVariables(const Options& options);

}  // namespace kolu::tools
