#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/disk/drive_map.h"
#include "host/disk/posix_disk.h"
#include "tools/journal_disk.h"
#include "tools/journal_file.h"
#include "tools/undo.h"

namespace kolu::tools {
namespace {

namespace fs = std::filesystem;
using host::DiskPath;

TEST(JournalFormat, PathsSurviveAnyByte) {
  for (const DiskPath& path : {DiskPath("C:\\\x83\x5C\\A B%.TXT"), DiskPath::Host("/tmp/a b\n/%"), DiskPath("")}) {
    std::optional<DiskPath> back = DecodePath(EncodePath(path));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, path);
    EXPECT_EQ(EncodePath(path).find_first_of(" \n"), std::string::npos);
  }
}

// Drive C on a folder; a journaled disk over it writes into a journal beside the folder.
class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kolu-journal-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ / "C");
    std::ofstream(root_ / "C" / "OLD.TXT") << "old content";
    host::DriveFolders folders;
    folders[2] = (root_ / "C").string();
    folderDisk_ = std::make_unique<host::PosixDisk>(folders);
    map_ = std::make_unique<host::DriveMap>(*folderDisk_);
    map_->Map(2, folderDisk_.get());
    journalName_ = (root_ / "journal").string();
  }
  void TearDown() override { fs::remove_all(root_); }

  void Write(host::Disk& disk, const char* path, std::string_view text) {
    host::OpenResult file = disk.Create(path);
    ASSERT_TRUE(file.File) << path;
    file.File->Write(text.data(), text.size());
    file.File->Close();
  }
  std::string Read(const fs::path& path) {
    std::ostringstream out;
    out << std::ifstream(path).rdbuf();
    return out.str();
  }
  // The installation: OLD.TXT overwritten, NEW.TXT made in the new folder NEW.
  void Install() {
    JournalWriter writer;
    ASSERT_EQ(writer.Create(journalName_), 0);
    JournalDisk disk(*map_, writer, nullptr);
    ASSERT_EQ(disk.MakeDirectory("C:\\NEW"), 0);
    Write(disk, "C:\\NEW\\NEW.TXT", "new");
    Write(disk, "C:\\OLD.TXT", "replaced");
  }

  fs::path root_;
  std::string journalName_;
  std::unique_ptr<host::PosixDisk> folderDisk_;
  std::unique_ptr<host::DriveMap> map_;
};

TEST_F(JournalTest, UndoPutsBackAndRemovesInReverseOrder) {
  Install();
  JournalContent journal = ReadJournal(journalName_);
  ASSERT_EQ(journal.Error, "");
  EXPECT_FALSE(journal.CutShort);
  UndoResult result = Undo(*map_, journal, false);
  EXPECT_EQ(result.Left, 0) << result.Report;
  EXPECT_EQ(Read(root_ / "C" / "OLD.TXT"), "old content");
  EXPECT_FALSE(fs::exists(root_ / "C" / "NEW"));
  // The last change comes back first.
  EXPECT_LT(result.Report.find("OLD.TXT"), result.Report.find("NEW.TXT")) << result.Report;
}

// ATTRIB's changes are taken back too: the read-only bit of a file that was there comes off
// again, and a file the run made and then made read-only is still removed.
TEST_F(JournalTest, UndoPutsBackAttributes) {
  {
    JournalWriter writer;
    ASSERT_EQ(writer.Create(journalName_), 0);
    JournalDisk disk(*map_, writer, nullptr);
    ASSERT_EQ(disk.SetAttributes("C:\\OLD.TXT", host::attribute::kReadOnly), 0);
    Write(disk, "C:\\MADE.TXT", "made");
    ASSERT_EQ(disk.SetAttributes("C:\\MADE.TXT", host::attribute::kReadOnly), 0);
  }
  ASSERT_EQ(fs::status(root_ / "C" / "OLD.TXT").permissions() & fs::perms::owner_write, fs::perms::none);
  UndoResult result = Undo(*map_, ReadJournal(journalName_), false);
  EXPECT_EQ(result.Left, 0) << result.Report;
  EXPECT_NE(fs::status(root_ / "C" / "OLD.TXT").permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_EQ(Read(root_ / "C" / "OLD.TXT"), "old content");
  EXPECT_FALSE(fs::exists(root_ / "C" / "MADE.TXT")) << result.Report;
}

TEST_F(JournalTest, ARecordCutShortEndsTheJournal) {
  Install();
  const std::string whole = Read(journalName_);
  const size_t old = whole.find("old-file");
  ASSERT_NE(old, std::string::npos);
  // Cut in the middle of the saved content: that change was never made.
  std::ofstream(journalName_, std::ios::trunc) << whole.substr(0, old + 30);
  JournalContent journal = ReadJournal(journalName_);
  EXPECT_TRUE(journal.CutShort);
  for (const JournalRecord& record : journal.Records) EXPECT_NE(record.Kind, "old-file");
  UndoResult result = Undo(*map_, journal, false);
  EXPECT_FALSE(fs::exists(root_ / "C" / "NEW")) << result.Report;
}

TEST_F(JournalTest, AFileChangedSinceIsLeftUnlessForced) {
  Install();
  std::ofstream(root_ / "C" / "NEW" / "NEW.TXT", std::ios::app) << " and mine";
  UndoResult result = Undo(*map_, ReadJournal(journalName_), false);
  EXPECT_EQ(result.Left, 2) << result.Report;  // the file, and the folder that still holds it
  EXPECT_EQ(Read(root_ / "C" / "NEW" / "NEW.TXT"), "new and mine");
  EXPECT_EQ(Read(root_ / "C" / "OLD.TXT"), "old content");
  result = Undo(*map_, ReadJournal(journalName_), true);
  EXPECT_EQ(result.Left, 0) << result.Report;
  EXPECT_FALSE(fs::exists(root_ / "C" / "NEW"));
}

TEST_F(JournalTest, WhatTheDiskRefusesLeavesNoRecord) {
  std::ofstream(root_ / "C" / "LOCKED.TXT") << "locked";
  fs::permissions(root_ / "C" / "LOCKED.TXT", fs::perms::owner_read);
  {
    JournalWriter writer;
    ASSERT_EQ(writer.Create(journalName_), 0);
    JournalDisk disk(*map_, writer, nullptr);
    EXPECT_EQ(disk.Create("C:\\LOCKED.TXT").Error, EACCES);
    EXPECT_EQ(disk.Delete("C:\\LOCKED.TXT"), EACCES);
    EXPECT_NE(disk.MakeDirectory("C:\\OLD.TXT"), 0);
  }
  JournalContent journal = ReadJournal(journalName_);
  EXPECT_TRUE(journal.Records.empty()) << journal.Records.front().Kind;
}

TEST_F(JournalTest, OtherVersionsAndOtherFilesAreRefused) {
  std::ofstream(journalName_) << "kolu-journal 2\n";
  EXPECT_NE(ReadJournal(journalName_).Error.find("version 2"), std::string::npos);
  std::ofstream(journalName_, std::ios::trunc) << "FILES=20\r\n";
  EXPECT_NE(ReadJournal(journalName_).Error.find("no install journal"), std::string::npos);
  JournalWriter writer;
  EXPECT_EQ(writer.Create(journalName_), EEXIST);
}

}  // namespace
}  // namespace kolu::tools
