#include "commands/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/program.h"

namespace kolu::commands {
namespace {

std::string Bracketed(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) out += "[" + word + "]";
  return out;
}

TEST(SplitCommandTail, BlanksTabsAndQuotes) {
  const std::pair<std::string, std::string> rows[] = {
      {"", ""},
      {"  a\tb  c ", "[a][b][c]"},
      {"\"a b\" c\"d e\"f", "[a b][cd ef]"},
      {"\"\" x", "[][x]"},
      {"\"open to the end", "[open to the end]"},
      // Nothing is redirected or piped.
      {"a>b <c |d", "[a>b][<c][|d]"},
      // The second byte 5Ch of ソ and the second byte 22h... 20h cannot follow a lead byte: ソ
      // stays whole, and a lead byte before a blank keeps the blank with it.
      {"\x83\x5c\x83\x74 x", "[\x83\x5c\x83\x74][x]"},
  };
  for (const auto& [tail, want] : rows) {
    SCOPED_TRACE(tail);
    EXPECT_EQ(Bracketed(SplitCommandTail(tail)), want);
  }
}

TEST(CutText, NeverKeepsHalfACharacter) {
  struct Row {
    std::string text;
    size_t limit;
    std::string want;
  };
  const Row rows[] = {
      {"abc", 2, "ab"},        {"a\x83\x5c", 2, "a"}, {"a\x83\x5c", 3, "a\x83\x5c"},
      {"a\x83", 9, "a"},        // a lead byte whose second byte an earlier cut took
      {"\xb1\xb2", 1, "\xb1"},  // half-width katakana are single bytes
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(CutText(row.text, row.limit), row.want);
  }
}

TEST(MakeCommandLine, ProgramTailAndTheCommandProcessorInFront) {
  struct Row {
    std::string program, parameters, wantProgram, wantTail;
  };
  const Row rows[] = {
      {"COPY", "A:\\X C:\\", "COPY", " A:\\X C:\\"},
      {"  LHA x A:\\G.LZH", "C:\\", "LHA", " x A:\\G.LZH C:\\"},
      {"C:\\COMMAND.COM", "/C DEL X.TXT", "DEL", " X.TXT"},
      {"command", "/cren A B", "ren", " A B"},
      {"COMMAND.COM", "", "COMMAND.COM", " "},
      {"CD..", "", "CD", " .. "},
      {"cd\\game", "", "cd", " \\game "},
      {"ECHO.", "", "ECHO", ". "},
      // The tail is cut at 123 bytes, never in a character.
      {std::string(60, 'x'), std::string(59, 'y') + "\x83\x41\x83\x43", std::string(60, 'x'),
       " " + std::string(59, 'y') + "\x83\x41"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program + "|" + row.parameters);
    CommandLine command = MakeCommandLine(row.program, row.parameters);
    EXPECT_EQ(command.Program, row.wantProgram);
    EXPECT_EQ(command.Tail, row.wantTail);
  }
}

}  // namespace
}  // namespace kolu::commands
