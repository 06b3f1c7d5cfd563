/*
 * Compares UnifiedDiff with hunks written out by hand, from equal texts to an empty one.
 */
#include "tools/text_diff.h"

#include <gtest/gtest.h>

namespace kolu::tools {
namespace {

TEST(UnifiedDiff, HunksAsDiffShowsThem) {
  const std::string ten = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";
  struct Row {
    const char* Kind;
    std::string Before, After, Hunks;
  } rows[] = {
      {"equal", ten, ten, ""},
      {"one line changed", ten, "1\n2\n3\n4\nfive\n6\n7\n8\n9\n10\n",
       "@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n"},
      {"changes far apart make two hunks", ten, "one\n2\n3\n4\n5\n6\n7\n8\n9\nten\n",
       "@@ -1,4 +1,4 @@\n-1\n+one\n 2\n 3\n 4\n@@ -7,4 +7,4 @@\n 7\n 8\n 9\n-10\n+ten\n"},
      {"lines added to an empty text", "", "a\nb\n", "@@ -0,0 +1,2 @@\n+a\n+b\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Kind);
    // Equal texts give no output at all, so no header either.
    const std::string header = row.Hunks.empty() ? "" : "--- want\n+++ got\n";
    EXPECT_EQ(UnifiedDiff(row.Before, row.After, "want", "got"), header + row.Hunks);
  }
}

}  // namespace
}  // namespace kolu::tools
