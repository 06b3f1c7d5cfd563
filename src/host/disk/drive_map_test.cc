#include "host/disk/drive_map.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "host/disk/posix_disk.h"
#include "test/test_support.h"

namespace kolu::host {
namespace {

namespace fs = std::filesystem;

// Drive A on one folder disk, drive B on another, every other drive missing; host paths on a
// third.
class DriveMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"a/ONE", "b/TWO", "work/HERE"}) scratch_.Write(file, file);
    DriveFolders a, b;
    a[0] = (root_ / "a").string();
    b[1] = (root_ / "b").string();
    diskA_ = std::make_unique<PosixDisk>(a);
    diskB_ = std::make_unique<PosixDisk>(b);
    hostDisk_ = std::make_unique<PosixDisk>(DriveFolders{});
    hostDisk_->ConfineHostPaths((root_ / "work").string());
    map_ = std::make_unique<DriveMap>(*hostDisk_);
    map_->Map(0, diskA_.get());
    map_->Map(1, diskB_.get());
  }

  test::ScratchFolder scratch_{"kolu-drives"};
  const fs::path root_ = scratch_.Root();
  std::unique_ptr<PosixDisk> diskA_, diskB_, hostDisk_;
  std::unique_ptr<DriveMap> map_;
};

TEST_F(DriveMapTest, EachPathGoesToTheDiskOfItsDrive) {
  EXPECT_TRUE(map_->Open("a:\\one", OpenMode::kRead).File);
  EXPECT_TRUE(map_->Open("B:TWO", OpenMode::kRead).File);
  EXPECT_EQ(map_->Open("A:\\TWO", OpenMode::kRead).Error, ENOENT);
  EXPECT_TRUE(map_->Open(DiskPath::Host((root_ / "a/ONE").string()), OpenMode::kRead).File);
  EXPECT_EQ(map_->Resolve("B:\\TWO"), (root_ / "b/TWO").string());
  DosSearch search;
  ASSERT_TRUE(map_->FindFirst("B:\\*.*", attribute::kAll, search));
  EXPECT_EQ(search.Found.Name, "TWO");
}

// A path without a drive letter is found on the current drive, never on the host disk.
TEST_F(DriveMapTest, PathsWithoutADriveLetterAreOnTheCurrentDrive) {
  fs::create_directories(root_ / "b" / "SUB");
  std::ofstream(root_ / "b" / "SUB" / "THREE") << "three";
  EXPECT_TRUE(map_->Open("\\ONE", OpenMode::kRead).File);  // A: at its root, at the start
  EXPECT_EQ(map_->Open("\\HERE", OpenMode::kRead).Error, ENOENT);
  map_->Current().SetDrive(1);
  map_->Current().SetDirectory(1, "\\SUB");
  EXPECT_TRUE(map_->Open("THREE", OpenMode::kRead).File);
  EXPECT_TRUE(map_->Open("\\TWO", OpenMode::kRead).File);
  EXPECT_TRUE(map_->Open("..\\TWO", OpenMode::kRead).File);
  EXPECT_TRUE(map_->Open("B:THREE", OpenMode::kRead).File);  // B:'s current directory
  EXPECT_TRUE(map_->Open("A:ONE", OpenMode::kRead).File);
  EXPECT_EQ(map_->Resolve(""), (root_ / "b" / "SUB").string());
  EXPECT_EQ(map_->Resolve("..\\..\\..\\"), (root_ / "b").string());  // never above the root
  map_->Current().SetDrive(4);                                       // an unmapped drive made current: nothing is found
  EXPECT_EQ(map_->Open("\\TWO", OpenMode::kRead).Error, ENOENT);
  EXPECT_EQ(map_->Create("NEW").Error, ENOENT);
}

// CD and a bare drive letter, as the built-in commands change them.
TEST_F(DriveMapTest, ChangeDirectoryAndDrive) {
  fs::create_directories(root_ / "b" / "SUB" / "DEEP");
  CurrentDrive& current = map_->Current();
  const struct {
    std::string_view Path;
    int Error;
    std::string_view Directory;  // B:'s current directory after it
  } rows[] = {
      {"B:\\SUB", 0, "\\SUB"},
      {"B:DEEP", 0, "\\SUB\\DEEP"},
      {"B:..\\..\\..", 0, "\\"},  // never above the root
      {"B:\\sub\\.\\deep\\", 0, "\\sub\\deep"},
      {"B:\\NONE", ENOENT, "\\sub\\deep"},  // refused: the directory stays
      {"B:\\TWO", ENOENT, "\\sub\\deep"},   // a file is no directory
      {"E:\\", ENOENT, "\\sub\\deep"},      // a drive without a folder
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ChangeDirectory(*map_, current, row.Path), row.Error) << row.Path;
    EXPECT_EQ(current.Directory(1), row.Directory) << row.Path;
  }
  EXPECT_EQ(current.Index(), 0);  // CD on another drive leaves the current drive
  EXPECT_FALSE(ChangeDrive(*map_, current, 'E'));
  EXPECT_EQ(current.Index(), 0);
  EXPECT_TRUE(ChangeDrive(*map_, current, 'b'));
  EXPECT_EQ(current.Letter(), 'B');
  EXPECT_EQ(map_->Resolve("X"), (root_ / "b" / "SUB" / "DEEP" / "X").string());
}

TEST_F(DriveMapTest, AnUnmappedDriveIsMissing) {
  map_->Map(1, nullptr);
  EXPECT_EQ(map_->Resolve("B:\\TWO"), std::nullopt);
  EXPECT_EQ(map_->Open("B:\\TWO", OpenMode::kRead).Error, ENOENT);
  EXPECT_EQ(map_->Create("C:\\NEW").Error, ENOENT);
  EXPECT_EQ(map_->Stamp("C:\\").Error, ENOENT);
  DosSearch search;
  EXPECT_FALSE(map_->FindFirst("C:\\*.*", attribute::kAll, search));
  EXPECT_EQ(map_->Replace("A:\\ONE", "C:\\ONE"), ENOENT);
}

TEST_F(DriveMapTest, ReplaceStaysOnOneDisk) {
  EXPECT_EQ(map_->Replace("A:\\ONE", "B:\\TWO"), EXDEV);
  EXPECT_TRUE(fs::exists(root_ / "a/ONE"));
  EXPECT_EQ(map_->Replace("A:\\ONE", "A:\\UNO"), 0);
  EXPECT_TRUE(fs::exists(root_ / "a/UNO"));
}

}  // namespace
}  // namespace kolu::host
