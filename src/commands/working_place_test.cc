/*
 * Checks that FullPath resolves paths against a remembered drive and per-drive directories, first
 * with no drive chosen, then with C current.
 */
#include "commands/working_place.h"

#include <gtest/gtest.h>

namespace kolu::commands {
namespace {

TEST(FullPath, DriveAndDirectoryWrittenOut) {
  RememberedPlace place;
  EXPECT_EQ(FullPath(place, "X.TXT"), "X.TXT");  // no current drive yet: the disk's own rule
  EXPECT_EQ(FullPath(place, "c:GAME\\X"), "C:\\GAME\\X");
  place.SetCurrentDrive('C');
  place.SetCurrentDirectory('C', "\\GAME");
  place.SetCurrentDirectory('D', "\\TOOLS");
  // Excess ".." steps stop at the root; in the last row the first 5Ch belongs to a double-byte
  // character and separates nothing.
  const std::pair<const char*, const char*> rows[] = {
      {"X.TXT", "C:\\GAME\\X.TXT"},
      {"\\X.TXT", "C:\\X.TXT"},
      {"..\\X", "C:\\X"},
      {"..\\..\\..\\X", "C:\\X"},
      {".", "C:\\GAME"},
      {"D:X", "D:\\TOOLS\\X"},
      {"D:\\", "D:\\"},
      {"D:", "D:\\TOOLS"},
      {"SUB\\.\\Y\\", "C:\\GAME\\SUB\\Y"},
      {"\x83\x5c\\A", "C:\\GAME\\\x83\x5c\\A"},
  };
  for (const auto& [path, want] : rows) {
    SCOPED_TRACE(path);
    EXPECT_EQ(FullPath(place, path), want);
  }
}

}  // namespace
}  // namespace kolu::commands
