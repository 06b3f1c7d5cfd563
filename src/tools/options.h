// The Linux command line in front of the installer's own: options of the usual kind among the
// two names. Each option is one row of a table (its name, its value, the variable it stands
// for, its help line and what it does), so that a new one is one row and, where it needs
// one, a field of Configuration. Without options the names reach the main sequence as given.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kolu::tools {

/// One setting and how the person gave it: `From` is what they wrote ("--drive C=",
/// "KOLU_DRIVE_C"), empty when they gave none, so that a message names it as they wrote it.
struct Setting {
  std::string Value;
  std::string From;
  bool IsSet() const { return !From.empty(); }
  /// Set and not empty: most settings take an empty value as none.
  bool HasValue() const { return IsSet() && !Value.empty(); }
};

/// The one configuration of a run: the command line's options, then the environment's
/// variables for every setting no option gave. Read once at the start (ReadConfiguration) and
/// handed down; nothing else reads or changes the environment.
struct Configuration {
  /// The words after the options: the script file and the text file, when there are two.
  std::vector<std::string> Names;
  bool Help = false;
  bool Version = false;
  /// The installation tools: a dry run, an install journal, an undo of one (and its --force).
  bool DryRun = false;
  std::string Journal;
  std::string Undo;
  bool Force = false;
  /// The folder or image of each drive letter, A: first.
  std::array<Setting, 26> Drives;
  Setting CurrentDrive;
  /// Set, even to nothing: the keys come from this key script, not from the terminal.
  Setting Keys;
  Setting Screen;
  Setting Vram;
  Setting Screens;
  Setting Shell;
  /// "1": EXEC may start host programs (--allow-programs).
  Setting AllowPrograms;
  Setting Trace;
  Setting Record;
  Setting Strict;
  Setting Summary;
  Setting Cast;
  /// The host's own variables the program heeds.
  Setting Term;
  Setting NoColor;
  Setting SearchPath;
  /// TMPDIR: where the dry run keeps the written contents it holds no room for in memory.
  Setting TemporaryFolder;
  /// The variables the options stand for, in the order given: programs started by EXEC find
  /// them in their environment, as they would had the person set the variables.
  std::vector<std::pair<std::string, std::string>> Variables;
  /// The environment the script's programs and its ENV statement see: the process's, with the
  /// options' variables set, and without the run's own key script, trace and record.
  std::vector<std::string> ProgramEnvironment;
  /// What is wrong with the command line (empty when nothing), and the exit code it ends with.
  std::string Error;
  int ErrorCode = 0;

  /// The setting an environment variable stands for; null for a variable of no setting.
  Setting* Find(std::string_view variable);
  bool StrictRun() const { return Strict.Value == "1"; }
  bool SummaryWanted() const { return Summary.Value == "1"; }
};

struct OptionSpec {
  std::string_view Name;      ///< "--drive"
  std::string_view Value;     ///< what the value stands for in the help ("A=DIR"); empty for a flag
  std::string_view Variable;  ///< the environment variable it stands for, for the help; may be empty
  std::string_view Help;      ///< one line for --help
  /// Takes the option (with its value); returns what is wrong with the value, or empty text.
  std::string (*Apply)(Configuration& options, std::string_view value);
};

/// Every option, in the order --help lists them.
std::span<const OptionSpec> OptionTable();

/// Reads the options among the names, as GNU programs do: "--name value" or "--name=value",
/// before, between or after the names; "--" ends them, so that a name that begins with "-"
/// stands after it (a lone "-" is a name). "-h" is "--help". An unknown option or a missing
/// value is a usage error.
Configuration ParseOptions(const std::vector<std::string>& args);

/// The text of --help: the usage line, the options and the environment variables.
std::string HelpText();

/// Fills every setting that no option gave from its variable in `environment` ("NAME=value"
/// entries), and the environment the script's programs get.
void ReadEnvironment(Configuration& configuration, const std::vector<std::string>& environment);

/// The process's environment as it stood at the start ("NAME=value" entries): the one place
/// that reads it.
std::vector<std::string> HostEnvironment();

/// The options of `args`, then HostEnvironment() for what they left unset.
Configuration ReadConfiguration(const std::vector<std::string>& args);

}  // namespace kolu::tools
