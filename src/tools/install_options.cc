/*
 * Reads options from the front of the argument list, stops at the first word it does not know,
 * removes what it read and then checks that the options fit together.
 */
#include "tools/install_options.h"

namespace kolu::tools {

InstallOptions TakeInstallOptions(std::vector<std::string>& args) {
  InstallOptions options;
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--dry-run") {
      options.DryRun = true;
    } else if (arg == "--force") {
      options.Force = true;
    } else if (arg == "--journal" || arg == "--undo" || arg.starts_with("--journal=") || arg.starts_with("--undo=")) {
      const bool journal = arg.starts_with("--journal");
      const size_t equals = arg.find('=');
      std::string value;
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        // The next word is the value whatever it looks like, even another option.
        value = args[++i];
      }
      if (value.empty()) {
        // Returns before the erase below, so args keeps its words when a value is missing or
        // empty, as in "--journal=".
        options.Error = std::string(journal ? "--journal" : "--undo") + " needs a file name";
        return options;
      }
      (journal ? options.Journal : options.Undo) = value;
    } else {
      // "--" is removed with the options, so a name after it may begin with dashes.
      if (arg == "--") ++i;
      break;
    }
  }
  args.erase(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(i));
  // Only the first conflict found is reported.
  if (options.DryRun && !options.Journal.empty()) options.Error = "--dry-run changes nothing, so it takes no --journal";
  else if (!options.Undo.empty() && (options.DryRun || !options.Journal.empty()))
    options.Error = "--undo takes only --force";
  else if (!options.Undo.empty() && !args.empty()) options.Error = "--undo takes the journal and no other names";
  else if (options.Force && options.Undo.empty()) options.Error = "--force goes with --undo";
  return options;
}

}  // namespace kolu::tools
