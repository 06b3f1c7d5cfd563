/*
 * Checks FullPath against a table of typed paths, with C: in \GAME and D: in \TOOLS.
 */
#include "commands/full_path.h"

#include <gtest/gtest.h>

#include "host/disk/current_drive.h"

namespace kolu::commands {
namespace {

TEST(FullPath, DriveAndDirectoryWrittenOutDotsWorkedOut) {
  host::CurrentDrive current;
  current.SetDrive('C' - 'A');
  current.SetDirectory('C' - 'A', "\\GAME");
  current.SetDirectory('D' - 'A', "\\TOOLS");
  // The last row holds a double-byte character whose second byte is 5Ch: it must stay in the name,
  // while the "\" after it still separates.
  const std::pair<const char*, const char*> rows[] = {
      {"X.TXT", "C:\\GAME\\X.TXT"},
      {"\\X.TXT", "C:\\X.TXT"},
      {"..\\X", "C:\\X"},
      {"..\\..\\..\\X", "C:\\X"},
      {"", "C:\\GAME"},
      {".", "C:\\GAME"},
      {"D:X", "D:\\TOOLS\\X"},
      {"D:\\", "D:\\"},
      {"D:", "D:\\TOOLS"},
      {"c:SUB\\.\\Y\\", "C:\\GAME\\SUB\\Y"},
      {"\x83\x5c\\A", "C:\\GAME\\\x83\x5c\\A"},
  };
  for (const auto& [path, want] : rows) {
    SCOPED_TRACE(path);
    EXPECT_EQ(FullPath(current, path), want);
  }
}

}  // namespace
}  // namespace kolu::commands
