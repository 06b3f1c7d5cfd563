#include "tools/cast_file.h"

#include <gtest/gtest.h>

#include <string>

namespace kolu::tools {
namespace {

TEST(CastFile, JsonStringEscapesWhatJsonMust) {
  const struct {
    std::string Text;
    std::string Json;
  } rows[] = {
      {"", "\"\""},
      {"plain text", "\"plain text\""},
      {"\x1b[2;3H", "\"\\u001b[2;3H\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\r\n\t\x7f", "\"\\r\\n\\u0009\\u007f\""},
      {"\xe3\x82\xa4\xe3\x83\xb3", "\"\xe3\x82\xa4\xe3\x83\xb3\""},  // UTF-8 stays as it is
  };
  for (const auto& row : rows) {
    // Names the failing row by its expected JSON.
    SCOPED_TRACE(row.Json);
    EXPECT_EQ(JsonString(row.Text), row.Json);
  }
}

}  // namespace
}  // namespace kolu::tools
