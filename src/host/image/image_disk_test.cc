#include "host/image/image_disk.h"
#include "host/image/image_drives.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/passes.h"
#include "engine/statement_loop.h"
#include "host/charset.h"
#include "host/disk/drive_map.h"
#include "host/disk/posix_disk.h"
#include "startup/program_end.h"
#include "startup/run_state.h"

namespace kolu::host::image {
namespace {

namespace fs = std::filesystem;

// Images made by mkfs.fat (through tests/image/make-image) in a scratch folder; mtools and
// fsck.fat read back what the drive wrote.
class ImageDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kolu-image-XXXXXX";
    root_ = mkdtemp(pattern);
    std::ofstream(root_ / "mtoolsrc") << "mtools_skip_check=1\ndefault_codepage=932\n";
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string Make(const std::string& kind, const std::string& name, const std::string& options = "") {
    std::string path = (root_ / name).string();
    std::string command = std::string(KOLU_SOURCE_DIR) + "/tests/image/make-image " + kind + " " + path + " " + options;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
  }
  // The standard output of a shell command, with mtools reading names as code page 932.
  std::string Shell(const std::string& command, int* status = nullptr) {
    std::string full = "MTOOLSRC=" + (root_ / "mtoolsrc").string() + " LANG=C.UTF-8 " + command + " 2>&1";
    FILE* pipe = popen(full.c_str(), "r");
    std::string out;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    int rc = pclose(pipe);
    if (status != nullptr) *status = rc;
    return out;
  }
  void ExpectClean(const std::string& image, uint64_t offset) {
    int status = 0;
    std::string out = Shell(std::string(KOLU_SOURCE_DIR) + "/tests/image/fsck-clean " + image + " " + std::to_string(offset), &status);
    EXPECT_EQ(status, 0) << out;
  }
  std::unique_ptr<ImageDisk> OpenImage(const std::string& spec) {
    std::string error;
    std::unique_ptr<ImageDisk> disk = ImageDisk::Open(spec, error);
    EXPECT_NE(disk, nullptr) << error;
    return disk;
  }
  static void Put(Disk& disk, const std::string& path, const std::string& content) {
    OpenResult file = disk.Create(path);
    ASSERT_EQ(file.Error, 0) << path;
    EXPECT_EQ(file.File->Write(content.data(), content.size()).Count, static_cast<int64_t>(content.size()));
    EXPECT_EQ(file.File->Close(), 0);
  }
  static std::string Get(Disk& disk, const std::string& path) {
    OpenResult file = disk.Open(path, OpenMode::kRead);
    if (file.Error != 0) return "error " + std::to_string(file.Error);
    std::string content;
    char buffer[700];
    for (IoResult got; (got = file.File->Read(buffer, sizeof buffer)).Count > 0;) content.append(buffer, got.Count);
    return content;
  }
  // The entries a search delivers, as "NAME:attribute" in order.
  static std::string Listing(Disk& disk, const std::string& pattern, uint8_t attributes) {
    DosSearch search;
    std::string out;
    for (bool found = disk.FindFirst(pattern, attributes, search); found; found = FindNext(search)) {
      char attr[8];
      std::snprintf(attr, sizeof attr, "%02X", search.Found.Attribute);
      out += (out.empty() ? "" : " ") + SjisToUtf8(search.Found.Name) + ":" + attr;
    }
    return out;
  }
  static std::string Sjis(const std::string& utf8) { return Utf8ToSjis(utf8); }

  fs::path root_;
};

// Each container: a directory and a file written, put in place, read back by a fresh drive and,
// where the filesystem lies in one piece, by mtools and fsck.fat.
TEST_F(ImageDiskTest, EveryContainerIsReadAndWritten) {
  struct Case {
    const char* Kind;
    const char* Name;
    const char* Suffix;  // of the drive's text: a partition
    int64_t Offset;      // of the filesystem in the file, -1 when it lies in pieces
  };
  const Case cases[] = {
      {"hdm", "GAME.HDM", "", 0},
      {"fdi", "GAME.FDI", "", 4096},
      {"d88", "GAME.D88", "", -1},
      {"dim", "GAME.DIM", "", -1},
      {"144", "DOSV.XDF", "", 0},
      {"hdi", "SASI.HDI", "", 4096 + 67584},
      {"hdi", "SASI2.HDI", ":2", 4096 + 161 * 67584},
      {"hdi-ide", "IDE.HDI", "", 4096 + 69632},
      {"nhd", "DISK.NHD", "", 512 + 69632},
      {"rawhd", "DISK.IMG", "", 69632},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + c.Suffix);
    const std::string image = Make(c.Kind, c.Name);
    {
      auto disk = OpenImage(image + c.Suffix);
      ASSERT_NE(disk, nullptr);
      EXPECT_EQ(disk->MakeDirectory("C:\\SUB"), 0);
      Put(*disk, "C:\\SUB\\DATA.TXT", std::string(5000, 'x') + "end");
      EXPECT_EQ(disk->Commit(), "");
    }
    auto again = OpenImage(image + c.Suffix);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Get(*again, "C:\\sub\\data.txt"), std::string(5000, 'x') + "end");
    if (c.Offset < 0) continue;
    const std::string at = image + "@@" + std::to_string(c.Offset);
    EXPECT_EQ(Shell("mtype -i " + at + " ::SUB/DATA.TXT"), std::string(5000, 'x') + "end");
    ExpectClean(image, static_cast<uint64_t>(c.Offset));
  }
}

// An image that does not hold what it claims is refused with one line naming it and the fault.
TEST_F(ImageDiskTest, MalformedImagesAreRefused) {
  auto patch = [](const std::string& path, uint64_t offset, std::initializer_list<uint8_t> bytes) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    for (uint8_t b : bytes) f.put(static_cast<char>(b));
  };
  // A file of three clusters (2, 3, 4) on a 2HD floppy, whose FAT the cases then spoil. Cluster
  // 4's FAT12 entry lies in bytes 6 and 7 of the FAT (at 1024), its low 12 bits.
  auto floppyWithFile = [&](const std::string& name) {
    std::string image = Make("hdm", name);
    auto disk = OpenImage(image);
    Put(*disk, "A:\\DATA.BIN", std::string(3000, 'd'));
    EXPECT_EQ(disk->Commit(), "");
    return image;
  };
  struct Case {
    std::string Image;
    std::string Spec;
    std::string Error;
  };
  std::vector<Case> cases;
  {
    std::string p = Make("fdi", "SIZE.FDI");
    patch(p, 12, {0x01, 0x40, 0x13, 0x00});  // data size 1261569
    cases.push_back({p, p, "the header gives 4096 bytes of header and 1261569 bytes of data, the file holds 1265664 bytes"});
  }
  {
    std::string p = Make("nhd", "GEOMETRY.NHD");
    patch(p, 0x114, {0x00, 0x10});  // 4096 cylinders
    cases.push_back({p, p, "the header's geometry gives 285212672 bytes of data after 512 bytes of header, the file holds 11211264 bytes"});
  }
  {
    std::string p = Make("d88", "SIZE.D88");
    patch(p, 0x1C, {0x00, 0x00, 0x00, 0x01});
    cases.push_back({p, p, "the header gives a disk size of 16777216 bytes, the file holds 1281968 bytes"});
  }
  {
    std::string p = Make("dim", "SHORT.DIM");
    fs::resize_file(p, 1261824 - 1024);
    cases.push_back({p, p, "the header's tracks give 1261824 bytes, the file holds 1260800 bytes"});
  }
  {
    std::string p = floppyWithFile("LOOP.HDM");
    patch(p, 1024 + 6, {0x02, 0x00});  // cluster 4 -> 2
    cases.push_back({p, p, "a FAT chain loops or runs into another"});
  }
  {
    std::string p = floppyWithFile("PAST.HDM");
    patch(p, 1024 + 6, {0xF0, 0x0F});  // cluster 4 -> FF0h, beyond the 1222nd cluster
    cases.push_back({p, p, "a FAT chain points past the end of the disk"});
  }
  {
    std::string p = floppyWithFile("CLAIMS.HDM");
    patch(p, 5 * 1024 + 28, {0x00, 0x00, 0x10, 0x00});  // the file claims 1 MB
    cases.push_back({p, p, "the file DATA.BIN claims 1048576 bytes, more than its clusters hold"});
  }
  {
    std::string p = Make("hdm", "BIG.HDM");
    patch(p, 19, {0xD0, 0x07});  // 2000 sectors of 1024 bytes
    cases.push_back({p, p, "the filesystem claims 2048000 bytes, the disk holds 1261568"});
  }
  {
    std::string p = Make("hdm", "BLANK.HDM");
    patch(p, 11, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    cases.push_back({p, p, "it holds no FAT filesystem"});
  }
  {
    std::string p = Make("hdi", "TWO.HDI");
    cases.push_back({p, p + ":3", "its partition table holds 2 partitions, not 3"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Spec);
    const std::string before = Shell("sha1sum < " + c.Image);
    std::string error;
    EXPECT_EQ(ImageDisk::Open(c.Spec, error), nullptr);
    EXPECT_EQ(error, "kolu: " + c.Spec + ": " + c.Error);
    EXPECT_EQ(Shell("sha1sum < " + c.Image), before);
  }
}

// An image that cannot take writes in place is read, and refused for writing: a D88 image whose
// sectors are not all of the filesystem's size, or that is write-protected; a DIM image with a
// track left out; an image file without its write bit.
TEST_F(ImageDiskTest, ImagesThatCannotTakeWritesAreOnlyRead) {
  struct Case {
    std::string Image;
    std::string Refusal;
  };
  std::vector<Case> cases = {
      {Make("d88", "ODD.D88", "--odd"), "not every sector is there with 1024 bytes"},
      {Make("d88", "PROTECT.D88", "--protect"), "the image is write-protected"},
      {Make("dim", "GAP.DIM"), "tracks are left out of the image"},
      {Make("hdm", "LOCKED.HDM"), "the host lets kolu only read the file"},
  };
  {
    // The last track of the DIM image is left out.
    std::fstream f(cases[2].Image, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(1 + 153);
    f.put('\0');
    f.close();
    fs::resize_file(cases[2].Image, 1261824 - 8192);
  }
  fs::permissions(cases[3].Image, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Image);
    auto disk = OpenImage(c.Image);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(disk->WriteRefusal(), c.Refusal);
    EXPECT_EQ(Listing(*disk, "A:\\*.*", attribute::kAll), "");
    EXPECT_EQ(disk->Create("A:\\NEW.TXT").Error, EROFS);
    EXPECT_EQ(disk->MakeDirectory("A:\\NEW"), EROFS);
    EXPECT_EQ(disk->Commit(), "");
  }
}

// Names as DOS stores them: a first byte E5h as 05h, a 5Ch trail byte inside its character, upper
// case ASCII; mtools with code page 932 reads them back, and the drive reads entries as DOS
// stored them.
TEST_F(ImageDiskTest, ShiftJisNamesAsDosStoresThem) {
  const std::string image = Make("hdm", "NAMES.HDM");
  {
    auto disk = OpenImage(image);
    EXPECT_EQ(disk->MakeDirectory(Sjis("A:\\ソフト")), 0);
    Put(*disk, Sjis("A:\\ソフト\\表.TXT"), "hyou");
    Put(*disk, Sjis("A:\\蕁麻.dat"), "e5");
    Put(*disk, "A:\\lower.txt", "low");
    EXPECT_EQ(disk->Create("A:\\TWO WORDS.TXT").Error, EACCES);
    EXPECT_EQ(disk->Commit(), "");
  }
  std::ifstream raw(image, std::ios::binary);
  std::string root(192 * 32, '\0');
  raw.seekg(5 * 1024);
  raw.read(root.data(), static_cast<std::streamsize>(root.size()));
  EXPECT_EQ(root.substr(0, 11), "\x83\x5c\x83\x74\x83\x67     ");
  EXPECT_EQ(root.substr(32, 11), "\x05\x40\x96\x83    DAT");
  EXPECT_EQ(root.substr(64, 11), "LOWER   TXT");
  EXPECT_EQ(Shell("mtype -i " + image + " ::ソフト/表.TXT"), "hyou");
  EXPECT_EQ(Shell("mtype -i " + image + " ::蕁麻.DAT"), "e5");
  EXPECT_NE(Shell("mdir -b -i " + image + " ::").find("::/蕁麻.DAT"), std::string::npos);
  ExpectClean(image, 0);

  // What mtools wrote (a long name among them, which the drive passes over) reads back exactly.
  std::ofstream(root_ / "Long Name.txt") << "from mtools";
  Shell("mcopy -i " + image + " '" + (root_ / "Long Name.txt").string() + "' ::");
  Shell("mmd -i " + image + " ::MT");
  auto disk = OpenImage(image);
  EXPECT_EQ(Listing(*disk, "A:\\*.*", attribute::kAll),
            "LONGNA~1.TXT:20 LOWER.TXT:20 MT:10 ソフト:10 蕁麻.DAT:20");
  EXPECT_EQ(Get(*disk, "A:\\LONGNA~1.TXT"), "from mtools");
  EXPECT_EQ(Listing(*disk, Sjis("A:\\ソフト\\*.*"), attribute::kAll), ".:10 ..:10 表.TXT:20");
  // Deleting the mtools file takes its long-name pieces along.
  EXPECT_EQ(disk->Delete("A:\\LONGNA~1.TXT"), 0);
  EXPECT_EQ(disk->Commit(), "");
  ExpectClean(image, 0);
}

// Searches, attributes and the refusals of the DOS functions.
TEST_F(ImageDiskTest, DosFunctionsKeepTheirContract) {
  const std::string image = Make("fdi", "RULES.FDI");
  std::ofstream(root_ / "RO.TXT") << "locked";
  std::ofstream(root_ / "HID.SYS") << "h";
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
  EXPECT_EQ(Listing(*disk, "A:\\*.*", attribute::kAll), "DIR:10 HID.SYS:22 RO.TXT:21");
  EXPECT_EQ(Listing(*disk, "A:\\*.*", 0), "RO.TXT:21");
  EXPECT_EQ(Listing(*disk, "A:\\DIR\\*.*", 0), "A.TXT:20 B.TXT:20");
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
  EXPECT_EQ(disk->RemoveDirectory("A:\\DIR\\.."), EACCES);
  EXPECT_EQ(disk->RemoveDirectory("A:\\RO.TXT"), ENOTDIR);

  // Replace: the target's old content stays readable through a handle open on it, and its
  // clusters are free once that handle is gone; the source's handle follows it.
  Put(*disk, "A:\\DIR\\NEW.TMP", std::string(4000, 'n'));
  OpenResult old = disk->Open("A:\\DIR\\A.TXT", OpenMode::kRead);
  OpenResult moving = disk->Open("A:\\DIR\\NEW.TMP", OpenMode::kRead);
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
  moving.File.reset();
  EXPECT_EQ(disk->Delete("A:\\DIR\\A.TXT"), 0);
  EXPECT_EQ(disk->RemoveDirectory("A:\\DIR"), 0);
  EXPECT_EQ(disk->Commit(), "");
  ExpectClean(image, 4096);
  EXPECT_EQ(Shell("mtype -i " + at + " ::MOVED.TXT"), "b");
}

// Seeks, writes past the end, cutting, and a full disk: a short write, as on a folder drive,
// that leaves a consistent filesystem.
TEST_F(ImageDiskTest, FilesGrowShrinkAndFillTheDisk) {
  const std::string image = Make("hdm", "FULL.HDM");
  auto disk = OpenImage(image);
  OpenResult file = disk->Create("A:\\F.BIN");
  ASSERT_EQ(file.Error, 0);
  EXPECT_EQ(file.File->Seek(2000, SeekFrom::kStart).Count, 2000);
  EXPECT_EQ(file.File->Write("xy", 2).Count, 2);
  EXPECT_EQ(file.File->Seek(-1, SeekFrom::kEnd).Count, 2001);
  EXPECT_EQ(file.File->Truncate(), 0);
  file.File.reset();
  EXPECT_EQ(Get(*disk, "A:\\F.BIN"), std::string(2000, '\0') + "x");
  // Cutting past the end lengthens the file with zeros.
  OpenResult again = disk->Open("A:\\F.BIN", OpenMode::kReadWrite);
  EXPECT_EQ(again.File->Seek(3000, SeekFrom::kStart).Count, 3000);
  EXPECT_EQ(again.File->Truncate(), 0);
  again.File.reset();
  EXPECT_EQ(Get(*disk, "A:\\F.BIN"), std::string(2000, '\0') + "x" + std::string(999, '\0'));

  OpenResult big = disk->Create("A:\\BIG.BIN");
  const std::string chunk(300000, 'b');
  int64_t written = 0;
  for (int i = 0; i < 6; ++i) {
    IoResult put = big.File->Write(chunk.data(), chunk.size());
    EXPECT_EQ(put.Error, 0);
    written += put.Count;
  }
  EXPECT_EQ(disk->Filesystem().FreeClusters(), 0u);
  EXPECT_EQ(written, (1221 - 3) * 1024);
  big.File.reset();
  EXPECT_EQ(disk->MakeDirectory("A:\\MORE"), ENOSPC);
  EXPECT_EQ(disk->Commit(), "");
  ExpectClean(image, 0);
  EXPECT_EQ(Shell("mtype -i " + image + " ::BIG.BIN | wc -c"), std::to_string(written) + "\n");
}

// Nothing reaches the image file before Commit, and Commit leaves its header as it was.
TEST_F(ImageDiskTest, ChangesWaitForCommit) {
  const std::string image = Make("fdi", "WAIT.FDI");
  const std::string before = Shell("sha1sum < " + image);
  const std::string header = Shell("head -c 4096 " + image + " | sha1sum");
  auto disk = OpenImage(image);
  Put(*disk, "A:\\X.TXT", "x");
  EXPECT_EQ(Shell("sha1sum < " + image), before);
  EXPECT_EQ(disk->Commit(), "");
  EXPECT_NE(Shell("sha1sum < " + image), before);
  EXPECT_EQ(Shell("head -c 4096 " + image + " | sha1sum"), header);
  EXPECT_EQ(Shell("ls -a " + root_.string() + " | grep -c kolu-image"), "0\n");
}

}  // namespace
}  // namespace kolu::host::image

namespace kolu::host::image {
namespace {

// Two drives on partitions of one hard-disk image: both drives' changes reach the image, in one
// step; two drives on one filesystem are refused.
TEST_F(ImageDiskTest, PartitionsOfOneImageAreCommittedTogether) {
  const std::string image = Make("hdi", "BOTH.HDI");
  std::array<std::string, 26> specs;
  specs['C' - 'A'] = image;
  specs['D' - 'A'] = image + ":2";
  {
    ImageDrives drives;
    ASSERT_EQ(drives.Open(specs), "");
    Put(*drives.Drive('C'), "C:\\ON.C", "c");
    Put(*drives.Drive('d'), "D:\\ON.D", "d");
    EXPECT_TRUE(drives.Commit().empty());
  }
  {
    ImageDrives again;
    ASSERT_EQ(again.Open(specs), "");
    EXPECT_EQ(Get(*again.Drive('C'), "C:\\ON.C"), "c");
    EXPECT_EQ(Get(*again.Drive('D'), "D:\\ON.D"), "d");
    EXPECT_EQ(Get(*again.Drive('D'), "D:\\ON.C"), "error 2");
    // A second run on the image while this one has it would put its changes over this one's.
    ImageDrives second;
    EXPECT_EQ(second.Open(specs), "kolu: " + image + ": another run of kolu has the image open");
  }
  ExpectClean(image, 4096 + 67584);
  ExpectClean(image, 4096 + 161 * 67584);

  specs['E' - 'A'] = image + ":1";
  ImageDrives twice;
  EXPECT_EQ(twice.Open(specs), "kolu: " + image + ":1: drives C and E name the same filesystem");
}

}  // namespace
}  // namespace kolu::host::image

namespace kolu::host::image {
namespace {

// A script kept on an image drive is read through the drive, jumps included, and its statements
// change the image.
TEST_F(ImageDiskTest, AScriptRunsFromAnImageDrive) {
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
  } catch (const startup::ProgramEnd& end) {
    EXPECT_EQ(end.ExitCode, 0) << end.Report;
  }
  EXPECT_EQ(Get(*drives.Drive('C'), "C:\\APP\\COPY.SCR"), Get(*drives.Drive('C'), "C:\\INSTALL.SCR"));
  EXPECT_EQ(Get(*drives.Drive('C'), "C:\\NEVER"), "error 2");
  state.reset();
  EXPECT_TRUE(drives.Commit().empty());
  ExpectClean(image, 4096 + 67584);
}

}  // namespace
}  // namespace kolu::host::image
