#include "host/disk/current_drive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace kolu::host {
namespace {

namespace fs = std::filesystem;

TEST(CurrentDrive, CompletesPathsWithoutADriveLetter) {
  CurrentDrive current;
  current.SetDrive(2);
  current.SetDirectory(2, "\\APP\\BIN\\");
  const struct {
    std::string_view Given, Full;
  } rows[] = {
      {"SETUP.EXE", "C:\\APP\\BIN\\SETUP.EXE"},
      {"SUB\\X", "C:\\APP\\BIN\\SUB\\X"},
      {"\\X", "C:\\X"},
      {"/X", "C:/X"},
      {"..\\..\\..\\X", "C:\\APP\\BIN\\..\\..\\..\\X"},  // the disk keeps ".." inside the drive
      {"", "C:\\APP\\BIN"},
      {"A:X", "A:\\X"},  // another drive: from its own current directory
      {"a:\\X", "A:\\X"},
      {"C:X", "C:\\APP\\BIN\\X"},
  };
  for (const auto& row : rows) EXPECT_EQ(current.Complete(row.Given), row.Full) << row.Given;
  current.SetDirectory(0, "\\\x83\x5c\\");  // ソ: its second byte is 5Ch
  EXPECT_EQ(current.Directory(0), "\\\x83\x5c");
  EXPECT_EQ(current.Complete("A:X"), "A:\\\x83\x5c\\X");
}

// The starting drive from the drive folders and the working directory.
TEST(CurrentDrive, StartsOnTheDeepestDriveThatHoldsTheWorkingDirectory) {
  const fs::path root = fs::temp_directory_path() / ("kolu-current-" + std::to_string(getpid()));
  fs::create_directories(root / "hd" / "games" / "kolu");
  fs::create_directories(root / "elsewhere");
  fs::create_directory_symlink(root / "hd", root / "link");
  std::array<std::string, kDriveCount> folders;
  folders[0] = (root / "fd").string();  // missing folder: holds nothing
  folders[2] = (root / "link").string();
  folders[3] = (root / "hd" / "games").string();
  const std::string inside = (root / "hd" / "games" / "kolu").string();
  const std::string outside = (root / "elsewhere").string();
  const struct {
    std::string Here;
    char Given;
    int Index;
    std::string Directory, StandIn;
  } rows[] = {
      {inside, 0, 3, "\\kolu", ""},              // D: is deeper than C:
      {(root / "hd").string(), 0, 2, "\\", ""},  // C: through its link
      {outside, 0, 1, "\\", outside},            // A: is mapped (though missing): B: stands in
      {inside, 'c', 2, "\\games\\kolu", ""},     // the letter given: that drive, at the place
      {outside, 'C', 2, "\\", ""},               // a mapped drive not holding it: its root
      {outside, 'E', 4, "\\", outside},          // an unmapped letter given: the stand-in
  };
  for (const auto& row : rows) {
    StartingDrive start = ChooseStartingDrive(folders, row.Here, row.Given);
    EXPECT_EQ(start.Index, row.Index) << row.Here << " " << row.Given;
    EXPECT_EQ(start.Directory, row.Directory) << row.Here << " " << row.Given;
    EXPECT_EQ(start.StandIn, row.StandIn) << row.Here << " " << row.Given;
  }
  folders.fill("");
  EXPECT_EQ(ChooseStartingDrive(folders, outside, 0).Index, 0);  // nothing mapped: A:
  fs::remove_all(root);
}

}  // namespace
}  // namespace kolu::host
