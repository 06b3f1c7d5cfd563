/*
 * Checks TakeInstallOptions with a table of command lines, each run on a fresh copy and compared
 * with the words left over, the options set and the error text.
 */
#include "tools/install_options.h"

#include <gtest/gtest.h>

namespace kolu::tools {
namespace {

// The rows cover both spellings of a value, an option that comes after a name and so stays in the
// arguments, the "--" end mark, and the refused combinations.
TEST(InstallOptions, TakenOffTheFrontOnly) {
  struct Row {
    std::vector<std::string> Args;
    std::vector<std::string> Left;
    bool DryRun;
    std::string Journal, Undo;
    bool Force;
    std::string Error;
  } rows[] = {
      {{"S", "T"}, {"S", "T"}, false, "", "", false, ""},
      {{"--dry-run", "S", "T"}, {"S", "T"}, true, "", "", false, ""},
      {{"--journal", "J", "S", "T"}, {"S", "T"}, false, "J", "", false, ""},
      {{"--journal=J", "S", "--dry-run"}, {"S", "--dry-run"}, false, "J", "", false, ""},
      {{"--undo", "J", "--force"}, {}, false, "", "J", true, ""},
      {{"--", "--dry-run", "T"}, {"--dry-run", "T"}, false, "", "", false, ""},
      {{"--journal"}, {}, false, "", "", false, "--journal needs a file name"},
      {{"--dry-run", "--journal", "J", "S", "T"},
       {"S", "T"},
       true,
       "J",
       "",
       false,
       "--dry-run changes nothing, so it takes no --journal"},
      {{"--undo", "J", "S"}, {"S"}, false, "", "J", false, "--undo takes the journal and no other names"},
      {{"--force", "S", "T"}, {"S", "T"}, false, "", "", true, "--force goes with --undo"},
  };
  for (Row& row : rows) {
    // The call erases words from its argument, so it gets a copy and the row stays intact for the
    // trace below.
    std::vector<std::string> args = row.Args;
    InstallOptions options = TakeInstallOptions(args);
    // Adds the row's first word to a failure message, since the checks share the same lines for
    // the whole table.
    SCOPED_TRACE(row.Args.empty() ? "" : row.Args[0]);
    EXPECT_EQ(options.Error, row.Error);
    // For a refused command line only the message counts; the other columns of such a row are not
    // compared.
    if (!row.Error.empty()) continue;
    EXPECT_EQ(args, row.Left);
    EXPECT_EQ(options.DryRun, row.DryRun);
    EXPECT_EQ(options.Journal, row.Journal);
    EXPECT_EQ(options.Undo, row.Undo);
    EXPECT_EQ(options.Force, row.Force);
  }
}

}  // namespace
}  // namespace kolu::tools
