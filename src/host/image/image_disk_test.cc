#include "host/image/image_disk.h"

#include <algorithm>
#include <sstream>

#include "engine/passes.h"
#include "engine/statement_loop.h"
#include "host/disk/drive_map.h"
#include "host/disk/posix_disk.h"
#include "host/image/image_drives.h"
#include "host/image/image_test_support.h"
#include "run/program_end.h"
#include "run/run_state.h"

namespace kolu::host::image {
namespace {

// Searches, attributes and the refusals of the DOS functions.
TEST_F(ImageTest, DosFunctionsKeepTheirContract) {
  const std::string image = Make("fdi", "RULES.FDI");
  std::ofstream(root_ / "RO.TXT") << "locked";
  std::ofstream(root_ / "HID.SYS") << "h";
  // The mtools suffix `@@4096` gives the byte offset at which the filesystem starts in the image,
  // the same offset ExpectClean gets below.
  const std::string at = image + "@@4096";
  Shell("mcopy -i " + at + " " + (root_ / "RO.TXT").string() + " " + (root_ / "HID.SYS").string() + " ::");
  Shell("mattrib -i " + at + " +r ::RO.TXT");
  Shell("mattrib -i " + at + " +h ::HID.SYS");
  auto disk = OpenImage(image);
  ASSERT_NE(disk, nullptr);
  EXPECT_EQ(disk->MakeDirectory("A:\\DIR"), 0);
  EXPECT_EQ(disk->MakeDirectory("A:\\DIR"), EEXIST);
  Put(*disk, "A:\\DIR\\B.TXT", "b");
  Put(*disk, "A:\\DIR\\A.TXT", "a");
  // Each item is a name and its attribute byte in hex: 22 is archive (20) plus hidden (02), 21 is
  // archive plus read-only (01), 10 is a directory.
  EXPECT_EQ(Listing(*disk, "A:\\*.*", attribute::kAll), "DIR:10 HID.SYS:22 RO.TXT:21");
  // With no attributes asked for, hidden entries and directories drop out, but a read-only file
  // still matches.
  EXPECT_EQ(Listing(*disk, "A:\\*.*", 0), "RO.TXT:21");
  EXPECT_EQ(Listing(*disk, "A:\\DIR\\*.*", 0), "A.TXT:20 B.TXT:20");
  // Going up from the root stays at the root, so this odd path still ends in DIR.
  EXPECT_EQ(Listing(*disk, "a:\\dir\\..\\..\\DIR\\*.*", attribute::kDirectory), ".:10 ..:10 A.TXT:20 B.TXT:20");
  EXPECT_EQ(Listing(*disk, "A:\\DIR\\B.TXT", 0), "B.TXT:20");

  EXPECT_EQ(Get(*disk, "A:\\RO.TXT"), "locked");
  EXPECT_EQ(disk->Open("A:\\RO.TXT", OpenMode::kReadWrite).Error, EACCES);
  EXPECT_EQ(disk->Create("A:\\RO.TXT").Error, EACCES);
  EXPECT_EQ(disk->Delete("A:\\RO.TXT"), EACCES);
  EXPECT_EQ(disk->Replace("A:\\DIR\\A.TXT", "A:\\RO.TXT"), EACCES);
  EXPECT_EQ(disk->Open("A:\\DIR", OpenMode::kRead).Error, EACCES);
  EXPECT_EQ(disk->Open("A:\\*.TXT", OpenMode::kRead).Error, ENOENT);
  EXPECT_EQ(disk->Open("A:\\NONE\\X.TXT", OpenMode::kRead).Error, ENOENT);
  EXPECT_EQ(disk->Open("A:\\RO.TXT\\X.TXT", OpenMode::kRead).Error, ENOTDIR);
  EXPECT_EQ(disk->Delete("A:\\DIR"), EACCES);
  EXPECT_EQ(disk->RemoveDirectory("A:\\DIR"), ENOTEMPTY);
  EXPECT_EQ(disk->RemoveDirectory("A:\\"), EACCES);
  // This path leads back to the root and is refused as the root is.
  EXPECT_EQ(disk->RemoveDirectory("A:\\DIR\\.."), EACCES);
  EXPECT_EQ(disk->RemoveDirectory("A:\\RO.TXT"), ENOTDIR);

  // Replace: the target's old content stays readable through a handle open on it, and its
  // clusters are free once that handle is gone; the source's handle follows it.
  Put(*disk, "A:\\DIR\\NEW.TMP", std::string(4000, 'n'));
  OpenResult old = disk->Open("A:\\DIR\\A.TXT", OpenMode::kRead);
  OpenResult moving = disk->Open("A:\\DIR\\NEW.TMP", OpenMode::kRead);
  // Counted while both files exist. Replace must not free the one cluster of the old A.TXT while
  // `old` is open, so the count rises by one only after that handle is reset.
  const uint32_t free = disk->Filesystem().FreeClusters();
  EXPECT_EQ(disk->Replace("A:\\DIR\\NEW.TMP", "A:\\DIR\\A.TXT"), 0);
  EXPECT_TRUE(disk->SameFile(*moving.File, "A:\\DIR\\A.TXT"));
  EXPECT_FALSE(disk->SameFile(*old.File, "A:\\DIR\\A.TXT"));
  char c = 0;
  EXPECT_EQ(old.File->Read(&c, 1).Count, 1);
  EXPECT_EQ(c, 'a');
  old.File.reset();
  EXPECT_EQ(disk->Filesystem().FreeClusters(), free + 1);
  EXPECT_EQ(Get(*disk, "A:\\DIR\\A.TXT"), std::string(4000, 'n'));
  EXPECT_EQ(Listing(*disk, "A:\\DIR\\*.*", 0), "A.TXT:20 B.TXT:20");
  // Replace onto a new name moves the file.
  EXPECT_EQ(disk->Replace("A:\\DIR\\B.TXT", "A:\\MOVED.TXT"), 0);
  EXPECT_EQ(Get(*disk, "A:\\MOVED.TXT"), "b");
  // A deleted file keeps its clusters until its last handle goes, so this handle is dropped first
  // and the chain is free before Commit.
  moving.File.reset();
  EXPECT_EQ(disk->Delete("A:\\DIR\\A.TXT"), 0);
  EXPECT_EQ(disk->RemoveDirectory("A:\\DIR"), 0);
  EXPECT_EQ(disk->Commit(), "");
  ExpectClean(image, 4096);
  EXPECT_EQ(Shell("mtype -i " + at + " ::MOVED.TXT"), "b");
}

// A script kept on an image drive is read through the drive, jumps included, and its statements
// change the image.
TEST_F(ImageTest, AScriptRunsFromAnImageDrive) {
  const std::string image = Make("hdi", "RUN.HDI");
  std::array<std::string, 26> specs;
  specs['C' - 'A'] = image;
  ImageDrives drives;
  ASSERT_EQ(drives.Open(specs), "");
  Put(*drives.Drive('C'), "C:\\INSTALL.SCR",
      "VAR\r\nI:WORD\r\nLABEL\r\nCOPYING\r\nBEGIN\r\nMKDIR('C:\\APP')\r\nFOR I = 1 TO 3\r\nGOTO COPYING\r\n"
      "COPY('C:\\INSTALL.SCR','C:\\NEVER')\r\nCOPYING:\r\nFOREND\r\n"
      "COPY('C:\\INSTALL.SCR','C:\\APP\\COPY.SCR')\r\n");
  PosixDisk folders(DriveFolders{});
  DriveMap map(folders);
  map.Map(2, drives.Drive('C'));
  HostServices services;
  services.Disk = &map;
  auto state = std::make_unique<RunState>(services);
  state->ScriptFileName = CountedString("C:\\INSTALL.SCR");
  state->ScriptPath = DiskPath("C:\\INSTALL.SCR");
  try {
    engine::DeclarationPass(*state);
    engine::LabelPass(*state);
    engine::RunScript(*state);
  } catch (const run::ProgramEnd& end) {
    EXPECT_EQ(end.ExitCode, 0) << end.Report;
  }
  EXPECT_EQ(Get(*drives.Drive('C'), "C:\\APP\\COPY.SCR"), Get(*drives.Drive('C'), "C:\\INSTALL.SCR"));
  EXPECT_EQ(Get(*drives.Drive('C'), "C:\\NEVER"), "error 2");
  state.reset();
  EXPECT_TRUE(drives.Commit().empty());
  ExpectClean(image, 4096 + 67584);
}

// A name no DOS entry can hold is a file that cannot be made: a replacement under it is refused
// at its start, as Create refuses it, and leaves nothing behind.
TEST_F(ImageTest, ANameDosCannotHoldIsRefusedBeforeAReplacementStarts) {
  auto disk = OpenImage(Make("hdm", "NAMES.HDM"));
  ASSERT_NE(disk, nullptr);
  for (const char* name : {"A:\\A+B.TXT", "A:\\A B.TXT"}) {
    ReplacementResult made = disk->BeginReplacement(name, "");
    EXPECT_EQ(made.File, nullptr) << name;
    EXPECT_EQ(made.Error, EACCES) << name;
  }
  EXPECT_EQ(Listing(*disk, "A:\\*.*", attribute::kAll), "");
  ReplacementResult ok = disk->BeginReplacement("A:\\OK.TXT", "");
  ASSERT_NE(ok.File, nullptr);
}

// No directory is made deeper than DOS can reach: the disk stays one that later runs (an undo
// included) can open.
TEST_F(ImageTest, NoDirectoryDeeperThanDosReaches) {
  const std::string image = Make("hdm", "DEEP.HDM");
  {
    auto disk = OpenImage(image);
    ASSERT_NE(disk, nullptr);
    std::string path = "A:";
    for (int depth = 1; depth <= 64; ++depth) {
      path += "\\D";
      ASSERT_EQ(disk->MakeDirectory(path), 0) << depth;
    }
    EXPECT_EQ(disk->MakeDirectory(path + "\\D"), EACCES);
    Put(*disk, path + "\\FILE.TXT", "a file may lie there");
    EXPECT_EQ(disk->Commit(), "");
  }
  EXPECT_NE(OpenImage(image), nullptr);
}

}  // namespace
}  // namespace kolu::host::image

namespace kolu::host::image {
namespace {

// The index of a directory follows every change the run makes: a directory that grows over
// many clusters, entries deleted, renamed over others and made again, a directory removed and
// its clusters taken by a file. What the drive lists and finds matches what mtools reads.
TEST_F(ImageTest, DirectoryIndexFollowsEveryChange) {
  const std::string image = Make("fdi", "INDEX.FDI");
  auto disk = OpenImage(image);
  ASSERT_EQ(disk->MakeDirectory("A:\\D"), 0);
  ASSERT_EQ(disk->MakeDirectory("A:\\GONE"), 0);
  for (int i = 0; i < 200; ++i) Put(*disk, "A:\\D\\F" + std::to_string(i) + ".TXT", std::to_string(i));
  Put(*disk, "A:\\GONE\\X", "x");
  for (int i = 0; i < 200; i += 3) ASSERT_EQ(disk->Delete("A:\\D\\F" + std::to_string(i) + ".TXT"), 0);
  ASSERT_EQ(disk->Replace("A:\\D\\F1.TXT", "A:\\D\\F2.TXT"), 0);
  ASSERT_EQ(disk->Replace("A:\\D\\F4.TXT", "A:\\D\\NEW.TXT"), 0);
  Put(*disk, "A:\\D\\F0.TXT", "again");
  ASSERT_EQ(disk->Delete("A:\\GONE\\X"), 0);
  ASSERT_EQ(disk->RemoveDirectory("A:\\GONE"), 0);
  Put(*disk, "A:\\AFTER.DAT", std::string(5000, 'a'));
  EXPECT_EQ(Listing(*disk, "A:\\GONE\\*.*", 0x10), "");
  struct Case {
    std::string Path, Content;
  };
  const Case cases[] = {{"A:\\D\\F0.TXT", "again"}, {"A:\\D\\F2.TXT", "1"},       {"A:\\D\\f5.txt", "5"},
                        {"A:\\D\\NEW.TXT", "4"},    {"A:\\D\\F1.TXT", "error 2"}, {"A:\\D\\F3.TXT", "error 2"},
                        {"A:\\D\\F199.TXT", "199"}, {"A:\\GONE\\X", "error 3"}};
  for (const Case& c : cases) {
    std::string got = Get(*disk, c.Path);
    if (c.Content == "error 3") EXPECT_NE(got.find("error"), std::string::npos) << c.Path;
    else EXPECT_EQ(got, c.Content) << c.Path;
  }
  EXPECT_EQ(Listing(*disk, "A:\\D\\F2.TXT", 0), "F2.TXT:20");
  EXPECT_EQ(disk->Commit(), "");
  const std::string listed = Listing(*disk, "A:\\D\\*.*", 0x10);
  disk.reset();
  ExpectClean(image, 4096);
  std::string mtools = Shell("mdir -b -i " + image + "@@4096 ::D | sed 's|.*/||' | sort | tr '\\n' ' '");
  std::string ours;
  {
    std::vector<std::string> names;
    std::stringstream words(listed);
    for (std::string word; words >> word;) names.push_back(word.substr(0, word.find(':')));
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
      if (name != "." && name != "..") ours += name + " ";
  }
  EXPECT_NE(ours.find("F98.TXT NEW.TXT"), std::string::npos) << ours;
  EXPECT_EQ(ours, mtools);
}

}  // namespace
}  // namespace kolu::host::image
