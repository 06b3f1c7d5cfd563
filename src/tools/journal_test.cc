/*
 * Runs small installations on a temporary folder, reads the journal they leave and undoes it,
 * comparing the files with what stood there before. The installation writes through a JournalDisk
 * laid over the drive map, while Undo is given the map itself, so taking changes back adds nothing
 * to the journal. Between the two steps several tests rewrite the journal's bytes, to act out a
 * run that was stopped or a file that was edited. The path encoding and the check of where records
 * may lead are tested without a folder, on values built in memory.
 */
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

// The first path holds a two-byte character whose second byte is 0x5C, the backslash. Only bytes
// outside "!" to "~" and "%" are escaped, so it is written as dos:C:\%83\\A%20B%25.TXT. The empty
// path becomes "dos:%", as a lone "%" stands for empty text.
TEST(JournalFormat, PathsSurviveAnyByte) {
  for (const DiskPath& path : {DiskPath("C:\\\x83\x5C\\A B%.TXT"), DiskPath::Host("/tmp/a b\n/%"), DiskPath("")}) {
    std::optional<DiskPath> back = DecodePath(EncodePath(path));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, path);
    // A space ends a field and an LF ends a record, so either one left bare in a path would split
    // the record when it is read.
    EXPECT_EQ(EncodePath(path).find_first_of(" \n"), std::string::npos);
  }
}

// Drive C on a folder; a journaled disk over it writes into a journal beside the folder.
class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it chose over the X's, so this must be an array of its own and not a
    // pointer to a literal.
    char pattern[] = "/tmp/kolu-journal-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ / "C");
    std::ofstream(root_ / "C" / "OLD.TXT") << "old content";
    host::DriveFolders folders;
    // Drives are counted from A as 0, so 2 is drive C.
    folders[2] = (root_ / "C").string();
    folderDisk_ = std::make_unique<host::PosixDisk>(folders);
    map_ = std::make_unique<host::DriveMap>(*folderDisk_);
    map_->Map(2, folderDisk_.get());
    journalName_ = (root_ / "journal").string();
  }
  void TearDown() override { fs::remove_all(root_); }

  // A failed ASSERT leaves only this helper; the test that called it goes on.
  void Write(host::Disk& disk, const char* path, std::string_view text) {
    host::OpenResult file = disk.Create(path);
    ASSERT_TRUE(file.File) << path;
    file.File->Write(text.data(), text.size());
    file.File->Close();
  }
  // A missing file reads as empty text, the same as an empty one, so tests that expect a file to
  // be gone ask fs::exists instead.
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
  // Declared before map_, which is built on this disk: members are destroyed in reverse order, so
  // the map goes first.
  std::unique_ptr<host::PosixDisk> folderDisk_;
  std::unique_ptr<host::DriveMap> map_;
};

TEST_F(JournalTest, UndoPutsBackAndRemovesInReverseOrder) {
  Install();
  JournalContent journal = ReadJournal(journalName_);
  ASSERT_EQ(journal.Error, "");
  EXPECT_FALSE(journal.CutShort);
  // The last argument is whether to force. Left counts the changes that could not be taken back.
  UndoResult result = Undo(*map_, journal, false);
  EXPECT_EQ(result.Left, 0) << result.Report;
  EXPECT_EQ(Read(root_ / "C" / "OLD.TXT"), "old content");
  EXPECT_FALSE(fs::exists(root_ / "C" / "NEW"));
  // The last change comes back first.
  EXPECT_LT(result.Report.find("OLD.TXT"), result.Report.find("NEW.TXT")) << result.Report;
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
  // The reader adds a record to the list only after its saved bytes and their check have been
  // read, so the incomplete one must not show up here, while the records before it stay usable.
  for (const JournalRecord& record : journal.Records) EXPECT_NE(record.Kind, "old-file");
  UndoResult result = Undo(*map_, journal, false);
  EXPECT_FALSE(fs::exists(root_ / "C" / "NEW")) << result.Report;
}

TEST_F(JournalTest, AFileChangedSinceIsLeftUnlessForced) {
  Install();
  std::ofstream(root_ / "C" / "NEW" / "NEW.TXT", std::ios::app) << " and mine";
  // One refusal does not stop the rest: NEW.TXT is left because its content no longer matches, yet
  // OLD.TXT is still restored.
  UndoResult result = Undo(*map_, ReadJournal(journalName_), false);
  EXPECT_EQ(result.Left, 2) << result.Report;  // the file, and the folder that still holds it
  EXPECT_EQ(Read(root_ / "C" / "NEW" / "NEW.TXT"), "new and mine");
  EXPECT_EQ(Read(root_ / "C" / "OLD.TXT"), "old content");
  // The journal is read again and undone a second time. OLD.TXT is back already and must not count
  // as left, so with force the count falls from 2 to 0.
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
    // POSIX lets an owner unlink a read-only file from a writable folder, so this refusal has to
    // come from the disk classes and not from the system call.
    EXPECT_EQ(disk.Delete("C:\\LOCKED.TXT"), EACCES);
    EXPECT_NE(disk.MakeDirectory("C:\\OLD.TXT"), 0);
  }
  JournalContent journal = ReadJournal(journalName_);
  // The message is evaluated only when the expectation fails, which means there is a record, so
  // front() is not called on an empty list.
  EXPECT_TRUE(journal.Records.empty()) << journal.Records.front().Kind;
}

TEST_F(JournalTest, OtherVersionsAndOtherFilesAreRefused) {
  std::ofstream(journalName_) << "kolu-journal 1\n";
  EXPECT_NE(ReadJournal(journalName_).Error.find("version 1"), std::string::npos);
  std::ofstream(journalName_, std::ios::trunc) << "FILES=20\r\n";
  EXPECT_NE(ReadJournal(journalName_).Error.find("no install journal"), std::string::npos);
  // Stopped while its first line was written: nothing of the installation had begun.
  for (const char* start : {"", "kolu-jour"}) {
    std::ofstream(journalName_, std::ios::trunc) << start;
    JournalContent stopped = ReadJournal(journalName_);
    EXPECT_EQ(stopped.Error, "") << start;
    EXPECT_TRUE(stopped.CutShort && stopped.Records.empty()) << start;
  }
  JournalWriter writer;
  // The file left by the loop holds only "kolu-jour", but Create opens with O_EXCL and refuses any
  // existing file, whatever is in it.
  EXPECT_EQ(writer.Create(journalName_), EEXIST);
}

TEST_F(JournalTest, ADamagedOrEditedJournalIsRefusedWhole) {
  Install();
  const std::string whole = Read(journalName_);
  // The untouched journal must read without error first, so that the failures below can come only
  // from the edits.
  ASSERT_EQ(ReadJournal(journalName_).Error, "");
  struct Edit {
    const char* What;
    std::string Text;
  } edits[] = {
      // A record added by hand, with no check or with a check copied from another record.
      {"added", whole + "old-file host:/home/me/.profile 3 #00000000\nabc\n#00000000\n"},
      {"added without a check", whole + "new-file dos:C:\\AUTOEXEC.BAT\n"},
      // One byte of the saved content changed.
      {"saved content changed",
       [&] {
         // The length stays the same, so the reader still finds the end of the saved bytes; only
         // the check line after them no longer fits.
         std::string t = whole;
         t[t.find("old content")] = 'O';
         return t;
       }()},
      // A path changed within a record.
      {"path changed",
       [&] {
         std::string t = whole;
         t[t.find("NEW.TXT")] = 'M';
         return t;
       }()},
  };
  for (const Edit& edit : edits) {
    std::ofstream(journalName_, std::ios::trunc) << edit.Text;
    JournalContent journal = ReadJournal(journalName_);
    EXPECT_TRUE(journal.Damaged) << edit.What;
    EXPECT_NE(journal.Error.find("damaged or was edited: record"), std::string::npos) << edit.What << journal.Error;
    EXPECT_TRUE(journal.Records.empty()) << edit.What;
  }
}

TEST(JournalCheck, EveryRecordStaysOnTheDrivesBeforeAnyStep) {
  const auto journal = [](std::vector<JournalRecord> extra) {
    JournalContent content;
    content.Path = "J";
    content.Records = {{"drive", {"C", "/tmp/c"}}, {"text", {"host:/tmp/t/CONFIG.SYS"}}};
    for (JournalRecord& record : extra) content.Records.push_back(std::move(record));
    // Numbers start at 1, as ReadJournal gives them. The drive and text records take 1 and 2, so
    // the record under test is number 3.
    for (size_t i = 0; i < content.Records.size(); ++i) content.Records[i].Number = i + 1;
    return content;
  };
  // Host paths may lie under drive C's folder /tmp/c, or be the text file or its temporary
  // neighbour. /tmp/cx/A begins with the same letters as /tmp/c but lies outside it, so comparing
  // bare prefixes would wrongly let it pass. Why is looked for as a part of the message, not as
  // the whole of it.
  struct Case {
    JournalRecord Record;
    const char* Why;  // empty: the record passes
  } cases[] = {
      {{"old-file", {"dos:C:\\CONFIG.SYS", "3"}}, ""},
      {{"new-file", {"host:/tmp/t/CONFIG.SYS"}}, ""},
      {{"new-file", {"host:/tmp/t/KOLUTEMP.@@@"}}, ""},  // the new file beside the text file
      {{"new-file", {"host:/tmp/c/SUB/.kolu-new-x"}}, ""},
      {{"new-file", {"dos:Q:\\X.TXT"}}, ""},  // a drive without a folder: nothing is done there
      {{"old-file", {"dos:C:\\..\\..\\home\\.profile", "3"}}, "leads outside its drive"},
      {{"new-folder", {"dos:C:\\A\\.\\B"}}, "leads outside its drive"},
      {{"old-file", {"dos:C:\\A/../../x", "3"}}, "holds a byte no DOS path holds"},
      {{"new-file", {"dos:CONFIG.SYS"}}, "names no drive"},
      {{"old-file", {"host:/home/me/.profile", "3"}}, "names a host path outside"},
      {{"new-file", {"host:/tmp/c/../../etc/passwd"}}, "names a host path outside"},
      {{"stamp", {"host:/tmp/cx/A", "1", "2", "3", "4"}}, "names a host path outside"},
      {{"replacing", {"dos:C:\\A.TXT", "..%2F..%2Fx"}}, "gives a temporary name"},
      {{"replacing", {"dos:C:\\A.TXT", "KOLUTEMP.@@@"}}, ""},
      {{"new-file", {"nowhere"}}, "names no path"},
  };
  for (const Case& c : cases) {
    const std::string why = CheckJournal(journal({c.Record}));
    if (std::string_view(c.Why).empty()) {
      EXPECT_EQ(why, "") << c.Record.Fields[0];
    } else {
      EXPECT_NE(why.find(c.Why), std::string::npos) << c.Record.Fields[0] << ": " << why;
      EXPECT_NE(why.find("record 3 (" + c.Record.Kind), std::string::npos) << why;
    }
  }
}

// A large saved file is read from the journal a piece at a time, and comes back whole.
TEST_F(JournalTest, ALargeSavedFileComesBackWhole) {
  // AppendContent copies 1 MiB at a time, so this size takes five full pieces and a last one of 17
  // bytes.
  std::string big(5 * (size_t{1} << 20) + 17, '\0');
  // The second term shifts the pattern from one 4096-byte block to the next: byte 0 is 0 and byte
  // 4096 is 1.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
  std::ofstream(root_ / "C" / "BIG.DAT", std::ios::binary) << big;
  {
    JournalWriter writer;
    ASSERT_EQ(writer.Create(journalName_), 0);
    JournalDisk disk(*map_, writer, nullptr);
    Write(disk, "C:\\BIG.DAT", "small");
  }
  // The records hold only the offset and size of the saved bytes, so the journal file must still
  // be in place when Undo runs.
  JournalContent journal = ReadJournal(journalName_);
  ASSERT_EQ(journal.Error, "");
  UndoResult result = Undo(*map_, journal, false);
  EXPECT_EQ(result.Left, 0) << result.Report;
  // Compared inside EXPECT_TRUE, so that a failure does not print two texts of 5 MB.
  EXPECT_TRUE(Read(root_ / "C" / "BIG.DAT") == big);
  EXPECT_NE(Undo(*map_, journal, false).Report.find("already restored"), std::string::npos);
}

// A link planted where the installation wrote a file is never written through, even forced.
TEST_F(JournalTest, ForceNeverRestoresThroughAPlantedLink) {
  Install();
  std::ofstream(root_ / "C" / "VICTIM.TXT") << "mine";
  fs::remove(root_ / "C" / "OLD.TXT");
  // The target is relative, so the link leads to the VICTIM.TXT beside it. The undo must leave
  // both the link and its target as they are.
  fs::create_symlink("VICTIM.TXT", root_ / "C" / "OLD.TXT");
  UndoResult result = Undo(*map_, ReadJournal(journalName_), true);
  EXPECT_EQ(Read(root_ / "C" / "VICTIM.TXT"), "mine") << result.Report;
  EXPECT_NE(result.Report.find("not followed"), std::string::npos) << result.Report;
  EXPECT_TRUE(fs::is_symlink(root_ / "C" / "OLD.TXT"));
}

}  // namespace
}  // namespace kolu::tools
