/*
 * Checks how a command line and an environment turn into a Configuration. Most tests are tables:
 * each row holds arguments and the expected result, and a loop runs ParseOptions on it and
 * compares the fields. The environment test makes two calls in order, ParseOptions and then
 * ReadEnvironment on the same object, because the second fills only what the first left unset. The
 * last test holds the help text against the option table.
 */
#include "tools/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kolu::tools {
namespace {

using Args = std::vector<std::string>;
using Variables = std::vector<std::pair<std::string, std::string>>;

// The rows also fix how values are normalised: a drive letter comes out in upper case and its
// colon is dropped, so "c:=/hd" sets KOLU_DRIVE_C. Only the first "=" splits letter from folder,
// so "b=dir=with=equals" keeps "dir=with=equals" whole.
TEST(Options, EachOptionStandsForItsVariable) {
  const struct {
    Args Given;
    Variables Set;
  } rows[] = {
      {{"--drive", "A=/fd", "--drive=c:=/hd"}, {{"KOLU_DRIVE_A", "/fd"}, {"KOLU_DRIVE_C", "/hd"}}},
      {{"--drive", "b=dir=with=equals"}, {{"KOLU_DRIVE_B", "dir=with=equals"}}},
      {{"--current-drive", "c:"}, {{"KOLU_CURRENT_DRIVE", "C"}}},
      {{"--keys", "Enter \"A B\""}, {{"KOLU_KEYS", "Enter \"A B\""}}},
      {{"--keys="}, {{"KOLU_KEYS", ""}}},  // an empty key script: no key at all
      {{"--screen", "s.txt", "--vram=v.bin"}, {{"KOLU_SCREEN", "s.txt"}, {"KOLU_VRAM", "v.bin"}}},
      {{"--shell", "/bin/bash"}, {{"KOLU_SHELL", "/bin/bash"}}},
      {{"--strict"}, {{"KOLU_STRICT", "1"}}},
      {{"--summary"}, {{"KOLU_SUMMARY", "1"}}},
  };
  for (const auto& row : rows) {
    Args args = row.Given;
    // Two names follow every row's options. If a flag such as --strict took the next word as its
    // value, INSTALL.SCR would be missing from Names.
    args.insert(args.end(), {"INSTALL.SCR", "CONFIG.SYS"});
    const Configuration options = ParseOptions(args);
    SCOPED_TRACE(args[0]);
    EXPECT_EQ(options.Error, "");
    EXPECT_EQ(options.Variables, row.Set);
    EXPECT_EQ(options.Names, (Args{"INSTALL.SCR", "CONFIG.SYS"}));
  }
}

TEST(Options, NamesComeAfterTheOptions) {
  const struct {
    Args Given;
    Args Names;
  } rows[] = {
      {{}, {}},
      {{"a"}, {"a"}},
      {{"a", "b", "c"}, {"a", "b", "c"}},    // the main sequence's usage case
      {{"a", "--strict", "b"}, {"a", "b"}},  // options stand among the names too
      {{"a", "b", "--strict", "--", "-c"}, {"a", "b", "-c"}},
      {{"--", "--strict", "-x"}, {"--strict", "-x"}},  // "--" ends the options
      {{"--strict", "--", "--"}, {"--"}},
      {{"-", "text"}, {"-", "text"}},  // a lone "-" is a name
  };
  for (const auto& row : rows) {
    const Configuration options = ParseOptions(row.Given);
    EXPECT_EQ(options.Error, "");
    EXPECT_EQ(options.Names, row.Names);
  }
}

// The last line shows that "--" wins over the short form: after it "-h" is kept as a name.
TEST(Options, ShortHelpIsHelp) {
  EXPECT_TRUE(ParseOptions({"-h"}).Help);
  EXPECT_TRUE(ParseOptions({"script", "text", "--help"}).Help);
  EXPECT_EQ(ParseOptions({"--", "-h"}).Names, (Args{"-h"}));
}

// Code 78 goes with a --current-drive value that is no single letter and with a key file that
// cannot be read; the other rows end with 64. The key file row relies on its path not existing,
// and its message ends in the system's own error text.
TEST(Options, UsageErrors) {
  const struct {
    Args Given;
    std::string Error;
    int Code;
  } rows[] = {
      {{"--bogus", "a", "b"}, "unknown option --bogus", 64},
      {{"-x", "a", "b"}, "unknown option -x", 64},
      {{"a", "-x", "b"}, "unknown option -x", 64},  // a name that begins with "-" stands after "--"
      {{"--drive"}, "--drive needs a value (A=DIR)", 64},
      {{"--drive", "AB=/x"}, "--drive takes a drive letter and a folder, as --drive A=DIR", 64},
      {{"--drive", "1=/x"}, "--drive takes a drive letter and a folder, as --drive A=DIR", 64},
      {{"--drive", "A="}, "--drive A= names no folder", 64},
      {{"--current-drive", "AB"}, "--current-drive is AB, not one drive letter", 78},
      {{"--current-drive", "C:\\"}, "--current-drive is C:\\, not one drive letter", 78},
      {{"--strict=yes"}, "--strict takes no value", 64},
      {{"--keys-file", "/no/such/key/file"},
       "cannot read the key file /no/such/key/file: No such file or directory",
       78},
  };
  for (const auto& row : rows) {
    const Configuration options = ParseOptions(row.Given);
    EXPECT_EQ(options.Error, row.Error);
    EXPECT_EQ(options.ErrorCode, row.Code);
  }
}

// An empty Error marks a combination that is allowed. --undo stands with its journal alone, while
// the other two tools are given with both names.
TEST(Options, InstallationToolsGoTogetherOnlySo) {
  const struct {
    Args Given;
    std::string Error;
  } rows[] = {
      {{"--dry-run", "S", "T"}, ""},
      {{"--journal", "J", "S", "T"}, ""},
      {{"--undo", "J"}, ""},
      {{"--undo=J", "--force"}, ""},
      {{"--dry-run", "--journal", "J", "S", "T"}, "--dry-run changes nothing, so it takes no --journal"},
      {{"--undo", "J", "--dry-run"}, "--undo goes with no --dry-run and no --journal"},
      {{"--undo", "J", "S"}, "--undo takes the journal and no other names"},
      {{"--force", "S", "T"}, "--force goes with --undo"},
      {{"--journal=", "S", "T"}, "--journal needs a file name"},
  };
  for (const auto& row : rows) {
    const Configuration options = ParseOptions(row.Given);
    SCOPED_TRACE(row.Given[0]);
    EXPECT_EQ(options.Error, row.Error);
    if (row.Error.empty()) {
      // The expected fields are worked out from the row itself, so an allowed row must have its
      // tool as the first argument, "J" as its journal and --force, if given, as the last.
      EXPECT_EQ(options.DryRun, row.Given[0] == "--dry-run");
      EXPECT_EQ(options.Journal.empty(), row.Given[0] != "--journal");
      EXPECT_EQ(options.Undo, row.Given[0].starts_with("--undo") ? "J" : "");
      EXPECT_EQ(options.Force, row.Given.back() == "--force");
    } else {
      EXPECT_EQ(options.ErrorCode, 64);
    }
  }
}

// The environment fills what no option gave, and each setting remembers how the person gave
// it; the programs a run starts see the options as variables, and never the run's own keys,
// trace or recording.
TEST(Options, TheEnvironmentFillsWhatNoOptionGave) {
  Configuration c = ParseOptions({"--drive", "C=/opt", "--keys=Enter", "--trace", "t.txt", "A", "B"});
  // KOLU_DRIVE_C and KOLU_KEYS compete with options given above and must lose; KOLU_DRIVE_D,
  // KOLU_SCREEN and KOLU_RECORD have no option against them and are taken.
  ReadEnvironment(c, {"KOLU_DRIVE_C=/env", "KOLU_DRIVE_D=/d", "KOLU_KEYS=Esc", "KOLU_SCREEN=", "PATH=/p",
                      "KOLU_RECORD=r.keys", "HOME=/h", "NOT_A_SETTING"});
  // Index 2 is drive C, since A is 0.
  EXPECT_EQ(c.Drives[2].Value, "/opt");
  EXPECT_EQ(c.Drives[2].From, "--drive C=");
  EXPECT_EQ(c.Drives[3].Value, "/d");
  EXPECT_EQ(c.Drives[3].From, "KOLU_DRIVE_D");
  EXPECT_FALSE(c.Drives[0].IsSet());
  EXPECT_EQ(c.Keys.Value, "Enter");
  EXPECT_EQ(c.Keys.From, "--keys");
  EXPECT_TRUE(c.Screen.IsSet());  // set, but to nothing
  EXPECT_FALSE(c.Screen.HasValue());
  EXPECT_EQ(c.SearchPath.Value, "/p");
  EXPECT_EQ(c.Record.Value, "r.keys");
  // KOLU_DRIVE_C=/env is gone from its place and the option's value stands at the end. KOLU_KEYS,
  // KOLU_RECORD and the --trace setting are left out, and an entry without "=" passes through
  // unchanged.
  EXPECT_EQ(c.ProgramEnvironment,
            (Args{"KOLU_DRIVE_D=/d", "KOLU_SCREEN=", "PATH=/p", "HOME=/h", "NOT_A_SETTING", "KOLU_DRIVE_C=/opt"}));
}

TEST(Options, HelpListsEveryOptionAndVariable) {
  const std::string help = HelpText();
  // rfind with position 0 can match only at the start, so the usage line must come first.
  EXPECT_EQ(help.rfind("Usage: kolu [options] <Script file> <Text file>\n", 0), 0u);
  // Walking the table itself means that a new option is covered here without a new row.
  for (const OptionSpec& spec : OptionTable()) {
    EXPECT_NE(help.find(spec.Name), std::string::npos) << spec.Name;
    if (!spec.Variable.empty()) {
      // Only the part of Variable before the first space is looked for; without a space the whole
      // text is.
      EXPECT_NE(help.find(spec.Variable.substr(0, spec.Variable.find(' '))), std::string::npos);
    }
  }
  EXPECT_NE(help.find("NO_COLOR"), std::string::npos);
}

}  // namespace
}  // namespace kolu::tools
