#include "commands/builtins.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace kolu::commands {
namespace {

TEST(ApplyNameTemplate, AsCopyAndRenMakeNames) {
  const std::tuple<const char*, const char*, const char*> rows[] = {
      {"README.DOC", "*.TXT", "README.TXT"},
      {"README.DOC", "*.*", "README.DOC"},
      {"README.DOC", "?????X.*", "READMX.DOC"},
      {"A.DOC", "???B.*", "AB.DOC"},
      {"README.DOC", "NEW", "NEW"},
      {"README", "*.BAK", "README.BAK"},
      {"README.DOC", "*.", "README"},
      {"AB.C", "X?.?Z", "XB.CZ"},
      // A "?" that takes only the first byte of a double-byte character takes nothing of it.
      {"A\x83\x5c.TXT", "??.*", "A.TXT"},
  };
  for (const auto& [name, pattern, want] : rows) {
    SCOPED_TRACE(std::string(name) + " " + pattern);
    EXPECT_EQ(ApplyNameTemplate(name, pattern), want);
  }
}

}  // namespace
}  // namespace kolu::commands
