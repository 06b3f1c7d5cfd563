/*
 * Checks how a set of folder disks on drive A: picks the disk that serves a path, and how text
 * naming several disks is split and shown. A fixture builds the set over real scratch folders and
 * gathers its change notes. The tests then go through the set's own calls, or through DiskSets for
 * changes by hand, and compare the disk in the drive with the notes told.
 */
#include "host/disk/disk_set.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/disk/posix_disk.h"
#include "test/test_support.h"

namespace kolu::host {
namespace {

// Drive A: a set of three folder disks, "d1" "d2" "d3".
struct FolderSet {
  // Members are destroyed in reverse order, so the set goes before the disks it points to, and the
  // disks before their folders.
  test::ScratchFolder Scratch{"kolu-set"};
  std::vector<std::unique_ptr<PosixDisk>> Disks;
  std::unique_ptr<DiskSet> Set;
  std::vector<std::string> Notes;

  FolderSet() {
    std::vector<SetMember> members;
    for (const char* name : {"d1", "d2", "d3"}) {
      Scratch.MakeFolders(name);
      DriveFolders folders;
      folders[0] = Scratch.Host(name);
      Disks.push_back(std::make_unique<PosixDisk>(folders));
      members.push_back({SetMemberName(Scratch.Host(name) + "/"), Disks.back().get()});
    }
    Set = std::make_unique<DiskSet>('A', std::move(members));
    // The callback holds this, so a FolderSet must stay where it was built: a copy or move would
    // leave it pointing at the old object.
    Set->OnChange([this](const std::string& note) { Notes.push_back(note); });
  }
};

TEST(DiskSet, APathOnExactlyOneOtherDiskBringsItIn) {
  FolderSet f;
  f.Scratch.Write("d1/SETUP.TXT", "1");
  f.Scratch.Write("d2/DATA2/GAME.DAT", "2");
  f.Scratch.Write("d2/BOTH.TXT", "2");
  f.Scratch.Write("d3/BOTH.TXT", "3");
  f.Scratch.Write("d3/LAST.DAT", "3");
  struct Row {
    const char* Path;
    size_t InDrive;  // after the look-up
    const char* Note;
  };
  // The rows share one set, so their order matters: each starts with the disk the row before left
  // in. BOTH.TXT leaves disk 0 in on its first visit, and is found in the drive once *.DAT has
  // brought in disk 2.
  const Row rows[] = {
      {"A:\\SETUP.TXT", 0, ""},
      {"A:\\DATA2\\GAME.DAT", 1, "A: d2 in for A:\\DATA2\\GAME.DAT"},
      {"A:\\SETUP.TXT", 0, "A: d1 in for A:\\SETUP.TXT"},
      {"A:\\BOTH.TXT", 0, ""},  // on two other disks: the person must choose
      {"A:\\NOWHERE.TXT", 0, ""},
      {"A:\\*.DAT", 2, "A: d3 in for A:\\*.DAT"},
      {"A:\\BOTH.TXT", 2, ""},  // in the drive: it stays
      {"a:\\data2\\game.dat", 1, "A: d2 in for a:\\data2\\game.dat"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Path);
    f.Notes.clear();
    f.Set->Stamp(DiskPath(row.Path));
    EXPECT_EQ(f.Set->InDrive(), row.InDrive);
    EXPECT_EQ(f.Notes.empty() ? "" : f.Notes[0], row.Note);
  }
}

TEST(DiskSet, AFileToBeMadeFollowsItsFolder) {
  FolderSet f;
  f.Scratch.MakeFolders("d2/SAVE");
  OpenResult made = f.Set->Create(DiskPath("A:\\SAVE\\GAME.SAV"));
  ASSERT_NE(made.File, nullptr);
  made.File->Write("s", 1);
  made.File->Close();
  EXPECT_EQ(f.Set->InDrive(), 1u);
  EXPECT_EQ(f.Scratch.Read("d2/SAVE/GAME.SAV"), "s");
  // A new file in the root goes onto the disk in the drive.
  made = f.Set->Create(DiskPath("A:\\ROOT.TXT"));
  ASSERT_NE(made.File, nullptr);
  made.File->Close();
  EXPECT_EQ(f.Set->InDrive(), 1u);
  EXPECT_EQ(f.Notes, std::vector<std::string>{"A: d2 in for A:\\SAVE\\GAME.SAV"});
}

TEST(DiskSet, ChangesByHand) {
  FolderSet f;
  DiskSets sets;
  sets.Add(*f.Set);
  std::vector<std::string> notes;
  // Listen reaches only sets already added, and replaces the fixture's own callback, so f.Notes
  // gets nothing from here on.
  sets.Listen([&](const std::string& note) { notes.push_back(note); });
  EXPECT_EQ(sets.Insert('a', 3), "");
  EXPECT_EQ(f.Set->InDrive(), 2u);
  EXPECT_EQ(sets.Insert('A', 4), "drive A: has no disk 4");
  // Zero is refused before 1 is taken from it, which would wrap round in size_t.
  EXPECT_EQ(sets.Insert('A', 0), "drive A: has no disk 0");
  EXPECT_EQ(sets.Insert('B', 1), "drive B: holds no set of disks");
  EXPECT_EQ(f.Set->InDrive(), 2u);
  EXPECT_EQ(notes, std::vector<std::string>{"A: d3 in by hand"});
}

TEST(DiskSet, SplitsADrivesTextAtCommas) {
  test::ScratchFolder scratch("kolu-set-split");
  // The folder must exist, because the split is skipped only when stat finds the whole text.
  scratch.MakeFolders("a,b");
  const std::string comma = scratch.Host("a,b");
  struct Row {
    std::string Text;
    std::vector<std::string> Disks;
  };
  const Row rows[] = {
      {"DISK1.FDI,DISK2.FDI", {"DISK1.FDI", "DISK2.FDI"}},
      {"disk1/,,disk2/,", {"disk1/", "disk2/"}},
      {"ONE.FDI", {"ONE.FDI"}},
      {comma, {comma}},  // a folder whose name holds a comma is one disk
      {",", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Text);
    EXPECT_EQ(SplitDiskSet(row.Text), row.Disks);
  }
  EXPECT_EQ(SetMemberName("disks/DISK2.FDI"), "DISK2.FDI");
  EXPECT_EQ(SetMemberName("disk2/"), "disk2");
  EXPECT_EQ(SetMemberName("bad\x1b[2J.FDI"), "bad\\x1B[2J.FDI");
}

}  // namespace
}  // namespace kolu::host
