// The environment, read once: every setting no option gave, from its variable, and the
// environment the script's programs get. No other file reads the environment, and nothing
// changes it: the configuration is handed down from here.
#include <unistd.h>

#include <string>
#include <string_view>

#include "tools/options.h"

namespace kolu::tools {
namespace {

struct Variable {
  std::string_view Name;
  Setting Configuration::*Member;
};

constexpr Variable kVariables[] = {
    {"KOLU_CURRENT_DRIVE", &Configuration::CurrentDrive},
    {"KOLU_KEYS", &Configuration::Keys},
    {"KOLU_SCREEN", &Configuration::Screen},
    {"KOLU_VRAM", &Configuration::Vram},
    {"KOLU_SCREENS", &Configuration::Screens},
    {"KOLU_SHELL", &Configuration::Shell},
    {"KOLU_ALLOW_PROGRAMS", &Configuration::AllowPrograms},
    {"KOLU_TRACE", &Configuration::Trace},
    {"KOLU_RECORD", &Configuration::Record},
    {"KOLU_STRICT", &Configuration::Strict},
    {"KOLU_SUMMARY", &Configuration::Summary},
    {"KOLU_CAST", &Configuration::Cast},
    {"TERM", &Configuration::Term},
    {"NO_COLOR", &Configuration::NoColor},
    {"PATH", &Configuration::SearchPath},
    {"TMPDIR", &Configuration::TemporaryFolder},
};

constexpr std::string_view kDrivePrefix = "KOLU_DRIVE_";

// The run's own: a program started by EXEC neither types the keys again (another installer
// would) nor carries a key file's worth of text in its environment, where a variable above the
// host's limit (128 KiB) would keep every program from starting; nor does it write into the
// run's trace, recording or cast, nor pass on the permission to start host programs, which the
// person gave this run alone.
constexpr std::string_view kKeptFromPrograms[] = {"KOLU_KEYS", "KOLU_TRACE", "KOLU_RECORD", "KOLU_CAST",
                                                  "KOLU_ALLOW_PROGRAMS"};

std::string_view NameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

bool KeptFromPrograms(std::string_view name) {
  for (std::string_view kept : kKeptFromPrograms)
    if (name == kept) return true;
  return false;
}

}  // namespace

Setting* Configuration::Find(std::string_view variable) {
  if (variable.size() == kDrivePrefix.size() + 1 && variable.substr(0, kDrivePrefix.size()) == kDrivePrefix) {
    const char letter = variable.back();
    return letter >= 'A' && letter <= 'Z' ? &Drives[letter - 'A'] : nullptr;
  }
  for (const Variable& known : kVariables)
    if (known.Name == variable) return &(this->*known.Member);
  return nullptr;
}

void ReadEnvironment(Configuration& configuration, const std::vector<std::string>& environment) {
  for (const std::string& entry : environment) {
    const size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = entry.substr(0, equals);
    Setting* setting = configuration.Find(name);
    if (setting != nullptr && !setting->IsSet()) *setting = Setting{entry.substr(equals + 1), name};
  }
  std::vector<std::string>& programs = configuration.ProgramEnvironment;
  programs.clear();
  auto given = [&configuration](std::string_view name) {
    for (const auto& [variable, value] : configuration.Variables)
      if (variable == name) return true;
    return false;
  };
  for (const std::string& entry : environment) {
    const std::string_view name = NameOf(entry);
    if (!KeptFromPrograms(name) && !given(name)) programs.push_back(entry);
  }
  // An option given twice counts as its last.
  for (size_t i = 0; i < configuration.Variables.size(); ++i) {
    const auto& [name, value] = configuration.Variables[i];
    bool later = false;
    for (size_t j = i + 1; j < configuration.Variables.size() && !later; ++j)
      later = configuration.Variables[j].first == name;
    if (!later && !KeptFromPrograms(name)) programs.push_back(name + "=" + value);
  }
}

std::vector<std::string> HostEnvironment() {
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) environment.emplace_back(*entry);
  return environment;
}

Configuration ReadConfiguration(const std::vector<std::string>& args) {
  Configuration configuration = ParseOptions(args);
  ReadEnvironment(configuration, HostEnvironment());
  return configuration;
}

}  // namespace kolu::tools
