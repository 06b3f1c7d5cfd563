/*
 * Turns the command line into a Configuration and writes the help text, both from one table of
 * options. The parser looks a word up in the table, finds its value if the option takes one, and
 * hands it to the row's function, which stores it and returns an empty string or an error message.
 * Most options are stored under the name of an environment variable, together with the option they
 * came from. The first error ends the parsing. Rules about which options go together are checked
 * after the last argument, so the order of the options does not matter to them.
 */
#include "tools/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/disk/file_kind.h"
#include "run/program_end.h"

namespace kolu::tools {
namespace {

using run::Code;
using run::ExitCode;

// The setting of `variable` as the option `from` gives it.
void Set(Configuration& options, std::string variable, std::string from, std::string_view value) {
  // Find gives null for a variable without a Setting of its own; such a variable goes into the
  // list below only. When an option is repeated, the Setting holds the last value, while Variables
  // keeps every pair in the order given. The lookup has to come before the next line, which moves
  // the name away.
  if (Setting* setting = options.Find(variable)) *setting = Setting{std::string(value), std::move(from)};
  options.Variables.emplace_back(std::move(variable), std::string(value));
}

// Compares ASCII ranges directly, so neither the locale nor a byte above 0x7F can make something
// else a letter.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Clears the bit that tells small letters from capitals: 'a' (0x61) becomes 'A' (0x41). This holds
// for letters only, since '=' would become a control character, so callers test IsLetter first.
char Upper(char c) { return static_cast<char>(c & ~0x20); }

// Splits at the first "=" only, so a folder name may hold more of them: "a:=x=y" sets KOLU_DRIVE_A
// to "x=y".
std::string Drive(Configuration& options, std::string_view value) {
  // "A=DIR"; "A:=DIR" is taken too, as a PC-98 user writes the letter.
  size_t equals = value.find('=');
  // Without an "=" this takes the whole value, and the test for npos below then turns it down.
  std::string_view letter = value.substr(0, equals);
  if (letter.size() == 2 && letter[1] == ':') letter.remove_suffix(1);
  if (equals == std::string_view::npos || letter.size() != 1 || !IsLetter(letter[0]))
    return "--drive takes a drive letter and a folder, as --drive A=DIR";
  // Must follow the test for npos, as npos + 1 wraps round to 0. For "A=" the "=" is at 1 and the
  // size is 2, so no folder was given.
  if (equals + 1 == value.size()) return "--drive " + std::string(letter) + "= names no folder";
  Set(options, std::string("KOLU_DRIVE_") + Upper(letter[0]), std::string("--drive ") + Upper(letter[0]) + "=",
      value.substr(equals + 1));
  return {};
}

// A value that is no drive letter is a setting that cannot be used, as the same value of
// KOLU_CURRENT_DRIVE is: both end the run with 78 before it starts.
std::string CurrentDrive(Configuration& options, std::string_view value) {
  // Kept for the message, which shows what was typed; value loses its colon on the next line.
  const std::string given(value);
  if (value.size() == 2 && value[1] == ':') value.remove_suffix(1);
  if (value.size() != 1 || !IsLetter(value[0])) {
    // Set before returning, because UsageError fills in the usage code only when no code is there
    // yet.
    options.ErrorCode = Code(ExitCode::kBadConfiguration);
    return "--current-drive is " + given + ", not one drive letter";
  }
  Set(options, "KOLU_CURRENT_DRIVE", "--current-drive", std::string(1, Upper(value[0])));
  return {};
}

// Reads the whole file now and stores its text under KOLU_KEYS, the variable --keys sets too, so
// the later of the two options wins.
std::string KeysFile(Configuration& options, std::string_view value) {
  const std::string path(value);
  // A device (/dev/zero) would be read for ever and a folder reads as no keys; a FIFO is fine:
  // --keys-file <(...) is one.
  std::string_view kind = host::SpecialFileKind(path.c_str());
  // With an error code is_directory does not throw. For a path that does not exist it returns
  // false, and opening the file below then reports the reason.
  std::error_code ec;
  if (kind == "a character device" || kind == "a block device" || std::filesystem::is_directory(path, ec)) {
    options.ErrorCode = Code(ExitCode::kBadConfiguration);
    // An empty kind can get here only through the folder test.
    return "cannot read the key file " + path + ": it is " + (kind.empty() ? "a folder" : std::string(kind)) +
           ", not a file";
  }
  std::ifstream in{path, std::ios::binary};
  if (!in) {
    options.ErrorCode = Code(ExitCode::kBadConfiguration);
    // errno still tells why the open failed; a call put in between could overwrite it.
    return "cannot read the key file " + path + ": " + std::strerror(errno);
  }
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file gives an empty text, which is set all the same: KOLU_KEYS set to nothing still
  // means that the terminal is not read.
  Set(options, "KOLU_KEYS", "--keys-file " + path, text.str());
  return {};
}

// A row gives the name, the placeholder for the value, the environment variable, the help line and
// the function that applies it. An empty placeholder is what tells the parser that the option
// takes no value. HelpText prints the rows in this order. Options that are not settings of a run,
// such as --undo and --dry-run, put their value straight into a field of the Configuration.
constexpr OptionSpec kOptions[] = {
    {"--help", "", "", "show this help and end",
     [](Configuration& o, std::string_view) {
       o.Help = true;
       return std::string();
     }},
    {"--version", "", "", "show the version and end",
     [](Configuration& o, std::string_view) {
       o.Version = true;
       return std::string();
     }},
    {"--drive", "A=DIR", "KOLU_DRIVE_A ... KOLU_DRIVE_Z",
     "the folder, disk image or set of disks (D1.FDI,D2.FDI) for drive A: (repeatable)", Drive},
    {"--current-drive", "X", "KOLU_CURRENT_DRIVE", "the current drive, on which paths without a drive letter are found",
     CurrentDrive},
    {"--keys", "TEXT", "KOLU_KEYS", "type these keys instead of reading the terminal",
     [](Configuration& o, std::string_view v) {
       // Empty text is allowed here: "--keys=" is a key script without keys, not a missing value.
       Set(o, "KOLU_KEYS", "--keys", v);
       return std::string();
     }},
    {"--keys-file", "FILE", "", "type the keys of this key-script file", KeysFile},
    {"--screen", "FILE", "KOLU_SCREEN", "at the end, write the visible screen to FILE as UTF-8 text",
     [](Configuration& o, std::string_view v) {
       Set(o, "KOLU_SCREEN", "--screen", v);
       return std::string();
     }},
    {"--vram", "FILE", "KOLU_VRAM", "at the end, write the raw text planes to FILE",
     [](Configuration& o, std::string_view v) {
       Set(o, "KOLU_VRAM", "--vram", v);
       return std::string();
     }},
    {"--shell", "PROGRAM", "KOLU_SHELL", "the program EXEC hands what it cannot run itself",
     [](Configuration& o, std::string_view v) {
       Set(o, "KOLU_SHELL", "--shell", v);
       return std::string();
     }},
    {"--allow-programs", "", "KOLU_ALLOW_PROGRAMS=1", "let EXEC start host programs (else only the --shell program)",
     [](Configuration& o, std::string_view) {
       // Switches store "1", the same value their environment variable takes.
       Set(o, "KOLU_ALLOW_PROGRAMS", "--allow-programs", "1");
       return std::string();
     }},
    {"--screens", "DIR", "KOLU_SCREENS", "write the screen at every question into DIR (see kolu --test)",
     [](Configuration& o, std::string_view v) {
       Set(o, "KOLU_SCREENS", "--screens", v);
       return std::string();
     }},
    {"--trace", "FILE", "KOLU_TRACE", "write each line run, with what it decided and did, into FILE",
     [](Configuration& o, std::string_view v) {
       Set(o, "KOLU_TRACE", "--trace", v);
       return std::string();
     }},
    {"--record", "FILE", "KOLU_RECORD", "write the keys pressed into FILE as a key script (see --keys-file)",
     [](Configuration& o, std::string_view v) {
       Set(o, "KOLU_RECORD", "--record", v);
       return std::string();
     }},
    {"--cast", "FILE", "KOLU_CAST", "write the run's screen into FILE as an asciicast (asciinema play FILE)",
     [](Configuration& o, std::string_view v) {
       Set(o, "KOLU_CAST", "--cast", v);
       return std::string();
     }},
    {"--strict", "", "KOLU_STRICT=1", "end with exit code 1 when the run report names more than disk changes",
     [](Configuration& o, std::string_view) {
       Set(o, "KOLU_STRICT", "--strict", "1");
       return std::string();
     }},
    {"--summary", "", "KOLU_SUMMARY=1", "after the run, print what it changed, as --dry-run prints its plan",
     [](Configuration& o, std::string_view) {
       Set(o, "KOLU_SUMMARY", "--summary", "1");
       return std::string();
     }},
    {"--dry-run", "", "", "run the installation but change nothing; then print what it would change",
     [](Configuration& o, std::string_view) {
       o.DryRun = true;
       return std::string();
     }},
    {"--journal", "FILE", "", "record in FILE, before each change, what undoes it (FILE must not exist)",
     [](Configuration& o, std::string_view v) {
       o.Journal = v;
       // Only an explicitly empty value, as in "--journal=", gets this far; the parser itself
       // reports a missing one. An empty Journal means that no journal was asked for, so letting
       // it through would run the installation without one.
       return std::string(v.empty() ? "--journal needs a file name" : "");
     }},
    {"--undo", "FILE", "", "take back the installation the journal FILE recorded, and end",
     [](Configuration& o, std::string_view v) {
       o.Undo = v;
       // An empty Undo likewise means that the option was not given, so "--undo=" has to be an
       // error here.
       return std::string(v.empty() ? "--undo needs a file name" : "");
     }},
    {"--force", "", "", "with --undo: take back files changed since the installation as well",
     [](Configuration& o, std::string_view) {
       o.Force = true;
       return std::string();
     }},
};

// The installation tools go together only so.
std::string ToolsError(const Configuration& o) {
  // Only the first broken rule is reported.
  if (o.DryRun && !o.Journal.empty()) return "--dry-run changes nothing, so it takes no --journal";
  if (!o.Undo.empty() && (o.DryRun || !o.Journal.empty())) return "--undo goes with no --dry-run and no --journal";
  // Names are gathered wherever they stand, so "FILE2 --undo FILE" is turned down as well as the
  // other order.
  if (!o.Undo.empty() && !o.Names.empty()) return "--undo takes the journal and no other names";
  if (o.Force && o.Undo.empty()) return "--force goes with --undo";
  return {};
}

// Matches whole names only: a shortened "--key" is unknown. The pointer leads into the static
// table and stays valid.
const OptionSpec* Find(std::string_view name) {
  for (const OptionSpec& spec : kOptions)
    if (spec.Name == name) return &spec;
  return nullptr;
}

std::string UsageError(Configuration& options, std::string message) {
  // Zero is taken as no code yet. An option function that found a setting it cannot use has stored
  // its own code by now, and that one must win over the code for a wrong command line.
  if (options.ErrorCode == 0) options.ErrorCode = Code(ExitCode::kUsage);
  options.Error = std::move(message);
  return options.Error;
}

}  // namespace

// The span looks at a static table, so callers may keep it as long as they like.
std::span<const OptionSpec> OptionTable() { return kOptions; }

// Returns what was gathered up to the first error, with Error and ErrorCode set; callers look at
// those before using the rest. The words --help and --version do not stop the loop, so a wrong
// option after them is still reported.
Configuration ParseOptions(const std::vector<std::string>& args) {
  Configuration options;
  // As GNU programs take them: options anywhere among the names, until "--".
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      // When "--" is the last argument the range is empty and nothing is added.
      options.Names.insert(options.Names.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    // The size is tested first, so an empty argument is never indexed. That one and a lone "-"
    // count as names.
    if (arg.size() < 2 || arg[0] != '-') {
      options.Names.push_back(arg);
      continue;
    }
    const size_t equals = arg.find('=');
    // Without an "=" the position is npos and the name is the whole argument. "--drive=A=DIR" is
    // cut at the first one, which leaves "A=DIR" as the value.
    const std::string_view name = std::string_view(arg).substr(0, equals);
    // The one short form there is; HelpText has a matching special case that shows it.
    const OptionSpec* spec = Find(name == "-h" ? "--help" : name);
    if (spec == nullptr) {
      UsageError(options, "unknown option " + std::string(name));
      return options;
    }
    std::string_view value;
    if (!spec->Value.empty()) {
      if (equals != std::string::npos) {
        // May be empty: "--keys=" gives an empty value and does not reach for the next argument.
        value = std::string_view(arg).substr(equals + 1);
      } else if (i + 1 < args.size()) {
        // Takes the next argument whatever it looks like, so "--keys --strict" types the text
        // "--strict" and does not switch strict on. Moving i on keeps it from being read again as
        // an option or a name.
        value = args[++i];
      } else {
        UsageError(options, std::string(name) + " needs a value (" + std::string(spec->Value) + ")");
        return options;
      }
    } else if (equals != std::string::npos) {
      UsageError(options, std::string(name) + " takes no value");
      return options;
    }
    if (std::string error = spec->Apply(options, value); !error.empty()) {
      UsageError(options, std::move(error));
      return options;
    }
  }
  // Reached only when every argument was accepted. The rules need the full set, as --force may
  // stand before --undo.
  if (std::string error = ToolsError(options); !error.empty()) UsageError(options, std::move(error));
  return options;
}

// The options come from the table, so a new row appears here by itself. The usage lines, modes,
// environment variables and exit codes are plain text and have to be changed by hand.
std::string HelpText() {
  std::string out =
      "Usage: kolu [options] <Script file> <Text file>\n"
      "       kolu [options] A:\\INSTALL.BAT     (an installation's batch file, on its drive)\n"
      "       kolu [options] --drive A=DIR ...  (no names: the installation on the drives)\n"
      "       kolu --undo FILE [--force]\n"
      "       kolu --check [--strict] SCRIPT...\n"
      "       kolu --test CASE...\n"
      "       kolu --render DUMP > screen.html\n"
      "Runs a PC-9801 installation script on this terminal, with the PC-98's drives on host folders.\n"
      "\nModes (the first word of the command line, instead of a run):\n"
      "  --check SCRIPT...     check scripts without running them: labels, variables, statements\n"
      "  --test CASE...        run each case folder's script with its keys and drives, and compare\n"
      "                        the screens, drives and text file with the case's expected ones\n"
      "  --render DUMP         turn a screen dump of --screens into an HTML page on standard output\n"
      "  --undo FILE           take back the installation the journal FILE recorded\n"
      "\nOptions (before, between or after the names; each wins over its environment variable):\n";
  for (const OptionSpec& spec : kOptions) {
    std::string left = "  " + std::string(spec.Name == "--help" ? "-h, --help" : spec.Name);
    if (!spec.Value.empty()) left += " " + std::string(spec.Value);
    // Help texts start in column 24, as in the hand-aligned blocks around them. "  --drive A=DIR"
    // has 15 characters and gets 9 spaces; a left part of 24 or more gets two spaces instead, so
    // that the words never run together.
    if (left.size() < 24) left.resize(24, ' ');
    else left += "  ";
    out += left + std::string(spec.Help) + "\n";
  }
  out +=
      "  --                    end of the options\n"
      "\nEnvironment:\n"
      "  KOLU_DRIVE_A ... KOLU_DRIVE_Z  the host folder or disk image for each drive letter, or\n"
      "                        a set of them separated by commas (disk1/,disk2/)\n"
      "  KOLU_CURRENT_DRIVE    the current drive (default: the drive whose folder holds the\n"
      "                        working directory, else the first unmapped one from A:, standing\n"
      "                        for the working directory)\n"
      "  KOLU_KEYS             scripted keys; when set, even empty, the terminal is not read;\n"
      "                        disk:A=2 puts disk 2 of drive A:'s set into it\n"
      "  KOLU_SCREEN           file for the visible screen at the end, as UTF-8 text\n"
      "  KOLU_VRAM             file for the raw text planes at the end\n"
      "  KOLU_SCREENS          folder for a screen at every key wait and at the end\n"
      "  KOLU_SHELL            the program EXEC hands what it cannot run itself (default none)\n"
      "  KOLU_ALLOW_PROGRAMS=1 as --allow-programs: EXEC may start host programs (default: it\n"
      "                        starts none but the KOLU_SHELL program)\n"
      "  KOLU_TRACE            file for the trace, as --trace\n"
      "  KOLU_RECORD           file for the keys taken, as --record\n"
      "  KOLU_CAST             file for the asciicast of the screen, as --cast\n"
      "  KOLU_STRICT=1         as --strict\n"
      "  KOLU_SUMMARY=1        as --summary\n"
      "  NO_COLOR              when set and not empty, no colours (reverse, underline and blink stay)\n"
      "  TERM                  the terminal's type, for terminfo\n"
      "  PATH                  where EXEC finds a Linux program named without a folder\n"
      "  TMPDIR                where --dry-run keeps what it writes beyond 8 MB (default /tmp)\n"
      "\nKeys: F12, which no PC-98 key stands for, shows the chooser of a set drive's disks.\n"
      "\nExit codes: 0 the end of the script or HALT; 1 --strict and the run report names more than\n"
      "disk changes; 2-5, 100-103 an I/O error; 64 a wrong command line; 65 a fatal script error;\n"
      "66 the script or text file cannot be opened; 69 a terminal that cannot be drawn on; 73 a\n"
      "journal that cannot be made; 74 messages lost on standard output; 75 a disk image another\n"
      "program wrote meanwhile; 78 a key script that cannot be read, a KOLU_CURRENT_DRIVE that is\n"
      "no letter, a screens folder that cannot be made, a trace, record or cast file that cannot\n"
      "be written or a disk image that cannot be used; 79 a key was awaited and none could come;\n"
      "129, 130, 143 SIGHUP, Ctrl-C or SIGTERM stopped the run. --check, --render and --test\n"
      "stand instead of a run; --undo takes a journal back (0 all undone, 1 some changes left,\n"
      "65 no journal, 66 it cannot be read): see kolu(1).\n";
  return out;
}

}  // namespace kolu::tools
