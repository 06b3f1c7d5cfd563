/*
 * Runs the overlay on real temporary folders and checks both sides: what the run reads back, and
 * that the folder underneath stays as it was. The fixture builds a folder, a disk on it, a drive
 * map and the overlay on top, and records the folder's names and contents before each test to
 * compare them afterwards. The last test builds the same stack by hand on a disk that reports
 * itself as read-only, to check which error comes back.
 */
#include "tools/overlay_disk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/disk/drive_map.h"
#include "host/disk/posix_disk.h"

namespace kolu::tools {
namespace {

namespace fs = std::filesystem;
using host::OpenMode;

// Drive C on a folder holding OLD.TXT, a read-only LOCKED.TXT and SUB\IN.TXT, with the overlay
// on top; each test checks that the folder itself never changes.
class OverlayDiskTest : public ::testing::Test {
 protected:
  // Drive numbers count from A as 0, so index 2 is C. The record in before_ is taken last, when
  // the folder is complete.
  void SetUp() override {
    char pattern[] = "/tmp/kolu-overlay-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ / "SUB");
    std::ofstream(root_ / "OLD.TXT") << "old";
    std::ofstream(root_ / "LOCKED.TXT") << "locked";
    std::ofstream(root_ / "SUB" / "IN.TXT") << "in";
    chmod((root_ / "LOCKED.TXT").c_str(), 0444);
    host::DriveFolders folders;
    folders[2] = root_.string();
    folderDisk_ = std::make_unique<host::PosixDisk>(folders);
    map_ = std::make_unique<host::DriveMap>(*folderDisk_);
    map_->Map(2, folderDisk_.get());
    overlay_ = std::make_unique<OverlayDisk>(*map_);
    before_ = Listing();
  }
  void TearDown() override {
    EXPECT_EQ(Listing(), before_) << "the folder below changed";
    fs::remove_all(root_);
  }

  // Every name and content below the folder.
  std::string Listing() {
    std::ostringstream out;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      out << entry.path().lexically_relative(root_).string() << "\n";
      if (entry.is_regular_file()) out << std::ifstream(entry.path()).rdbuf() << "\n";
    }
    return out.str();
  }
  std::vector<std::string> Names(const char* pattern) {
    std::vector<std::string> names;
    host::DosSearch search;
    for (bool found = overlay_->FindFirst(pattern, host::attribute::kAll, search); found;
         found = host::FindNext(search))
      names.push_back(search.Found.Name);
    return names;
  }
  // Gives up to 256 bytes of the file, or the error number in angle brackets, so one comparison
  // covers both outcomes: "<2>" stands for ENOENT.
  std::string Content(const char* path) {
    host::OpenResult file = overlay_->Open(path, OpenMode::kRead);
    if (!file.File) return "<" + std::to_string(file.Error) + ">";
    char buffer[256];
    host::IoResult got = file.File->Read(buffer, sizeof buffer);
    return std::string(buffer, static_cast<size_t>(got.Count));
  }
  // ASSERT_TRUE leaves only this helper when it fails, which is why the helper returns void; the
  // test that called it goes on.
  void Write(const char* path, std::string_view text) {
    host::OpenResult file = overlay_->Create(path);
    ASSERT_TRUE(file.File) << path;
    file.File->Write(text.data(), text.size());
    file.File->Close();
  }

  fs::path root_;
  // Each of these is built on the one before it. Members are destroyed in reverse order, so the
  // overlay goes before the map it refers to.
  std::unique_ptr<host::PosixDisk> folderDisk_;
  std::unique_ptr<host::DriveMap> map_;
  std::unique_ptr<OverlayDisk> overlay_;
  std::string before_;
};

TEST_F(OverlayDiskTest, ChangesAreReadBackAndListed) {
  ASSERT_EQ(overlay_->MakeDirectory("C:\\NEW"), 0);
  // Written in lower case and read back in upper case below, so the test also covers that both
  // spellings reach one entry.
  Write("C:\\new\\a.txt", "fresh");
  Write("C:\\OLD.TXT", "replaced");
  ASSERT_EQ(overlay_->Delete("C:\\SUB\\IN.TXT"), 0);
  EXPECT_EQ(Content("C:\\NEW\\A.TXT"), "fresh");
  EXPECT_EQ(Content("c:\\old.txt"), "replaced");
  EXPECT_EQ(Content("C:\\SUB\\IN.TXT"), "<2>");
  EXPECT_EQ(Names("C:\\*.*"), (std::vector<std::string>{"LOCKED.TXT", "NEW", "OLD.TXT", "SUB"}));
  // A folder made by the run lists "." and ".." although the disk below has no such folder; the
  // root above lists neither.
  EXPECT_EQ(Names("C:\\NEW\\*.*"), (std::vector<std::string>{".", "..", "A.TXT"}));
  EXPECT_EQ(Names("C:\\SUB\\*.*"), (std::vector<std::string>{".", ".."}));
  host::DosSearch search;
  ASSERT_TRUE(overlay_->FindFirst("C:\\OLD.TXT", host::attribute::kAll, search));
  // The 8 bytes of "replaced", not the 3 of "old" that the disk below still holds.
  EXPECT_EQ(search.Found.Size, 8u);
}

TEST_F(OverlayDiskTest, AWriteInPlaceChangesOnlyTheOverlay) {
  host::OpenResult file = overlay_->Open("C:\\OLD.TXT", OpenMode::kReadWrite);
  ASSERT_TRUE(file.File);
  // The seek still goes to the handle below and stops at 3. The write then loads "old" into the
  // overlay and must carry that position over, so that "er" lands at 3 and gives "older".
  file.File->Seek(0, host::SeekFrom::kEnd);
  file.File->Write("er", 2);
  file.File->Close();
  EXPECT_EQ(Content("C:\\OLD.TXT"), "older");
}

TEST_F(OverlayDiskTest, RefusesWhatTheDiskRefuses) {
  EXPECT_EQ(overlay_->Create("C:\\LOCKED.TXT").Error, EACCES);
  EXPECT_EQ(overlay_->Delete("C:\\LOCKED.TXT"), EACCES);
  EXPECT_EQ(overlay_->Open("C:\\LOCKED.TXT", OpenMode::kReadWrite).Error, EACCES);
  EXPECT_EQ(overlay_->Create("C:\\MISSING\\X.TXT").Error, ENOENT);
  EXPECT_EQ(overlay_->MakeDirectory("C:\\SUB"), EEXIST);
  EXPECT_NE(overlay_->RemoveDirectory("C:\\SUB"), 0);  // it still holds IN.TXT
  EXPECT_EQ(overlay_->Create("C:\\SUB").Error, EACCES);
  // Once its only file is deleted the folder can be removed, and after that a file in it can no
  // longer be created, though the disk below still has both.
  ASSERT_EQ(overlay_->Delete("C:\\SUB\\IN.TXT"), 0);
  EXPECT_EQ(overlay_->RemoveDirectory("C:\\SUB"), 0);
  EXPECT_EQ(overlay_->Create("C:\\SUB\\IN.TXT").Error, ENOENT);
}

TEST_F(OverlayDiskTest, ReplaceMovesTheContentAndSameFileKnowsTheOverlay) {
  Write("C:\\TEMP.@@@", "new text");
  ASSERT_EQ(overlay_->Replace("C:\\TEMP.@@@", "C:\\OLD.TXT"), 0);
  EXPECT_EQ(Content("C:\\OLD.TXT"), "new text");
  EXPECT_EQ(Content("C:\\TEMP.@@@"), "<2>");
  host::OpenResult file = overlay_->Open("C:\\OLD.TXT", OpenMode::kRead);
  // The handle was opened in upper case and is compared with a lower-case path; the match comes
  // from the key.
  EXPECT_TRUE(overlay_->SameFile(*file.File, "c:\\old.txt"));
  EXPECT_FALSE(overlay_->SameFile(*file.File, "C:\\LOCKED.TXT"));
  EXPECT_EQ(*overlay_->ChangedContent("C:\\OLD.TXT"), "new text");
  // This file was never changed, so the optional is empty.
  EXPECT_FALSE(overlay_->ChangedContent("C:\\LOCKED.TXT"));
}

}  // namespace
}  // namespace kolu::tools

namespace kolu::tools {
namespace {

using host::DiskPath;

// A folder drive that says it can only be read, as a CD-ROM or a write-protected image says.
class ReadOnlyFolder : public host::PosixDisk {
 public:
  using host::PosixDisk::PosixDisk;
  // Only the answer about the medium differs; the folder itself could be written, so the refusals
  // for new names and for deleting come from the overlay's own check.
  bool ReadOnlyMedium(const host::DiskPath&) override { return true; }
};

TEST(OverlayOnAReadOnlyMedium, RefusesWhatTheRunWouldBeRefused) {
  char pattern[] = "/tmp/kolu-overlay-ro-XXXXXX";
  const fs::path root = mkdtemp(pattern);
  std::ofstream(root / "OLD.TXT") << "old";
  host::DriveFolders folders;
  folders[3] = root.string();
  ReadOnlyFolder disk(folders);
  host::DriveMap map(disk);
  map.Map(3, &disk);
  OverlayDisk overlay(map);
  EXPECT_EQ(overlay.Create(DiskPath("D:\\NEW.TXT")).Error, EROFS);
  // The missing folder is noticed before the medium is, hence ENOENT and not EROFS.
  EXPECT_EQ(overlay.Create(DiskPath("D:\\NOWHERE\\NEW.TXT")).Error, ENOENT);
  EXPECT_EQ(overlay.Delete(DiskPath("D:\\OLD.TXT")), EROFS);
  EXPECT_EQ(overlay.MakeDirectory(DiskPath("D:\\NEW")), EROFS);
  // A file opened for writing is the medium's own, whose writes fail there.
  host::OpenResult opened = overlay.Open(DiskPath("D:\\OLD.TXT"), OpenMode::kReadWrite);
  ASSERT_NE(opened.File, nullptr);
  opened.File->Close();
  // The open passed the medium's handle through without making an entry, so there is no changed
  // content to report.
  EXPECT_EQ(overlay.ChangedContent(DiskPath("D:\\OLD.TXT")), std::nullopt);
  fs::remove_all(root);
}

}  // namespace
}  // namespace kolu::tools
