#include "host/image/fat.h"

#include <fstream>

#include "host/image/image_test_support.h"

namespace kolu::host::image {
namespace {

// Names as DOS stores them: a first byte E5h as 05h, a 5Ch trail byte inside its character, upper
// case ASCII; mtools with code page 932 reads them back, and the drive reads entries as DOS
// stored them.
TEST_F(ImageTest, ShiftJisNamesAsDosStoresThem) {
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
  EXPECT_EQ(Listing(*disk, "A:\\*.*", attribute::kAll), "LONGNA~1.TXT:20 LOWER.TXT:20 MT:10 ソフト:10 蕁麻.DAT:20");
  EXPECT_EQ(Get(*disk, "A:\\LONGNA~1.TXT"), "from mtools");
  EXPECT_EQ(Listing(*disk, Sjis("A:\\ソフト\\*.*"), attribute::kAll), ".:10 ..:10 表.TXT:20");
  // Deleting the mtools file takes its long-name pieces along.
  EXPECT_EQ(disk->Delete("A:\\LONGNA~1.TXT"), 0);
  EXPECT_EQ(disk->Commit(), "");
  ExpectClean(image, 0);
}

// Entries as DOS itself stores them, made by mtools under ASCII names whose name bytes are then
// set as DOS writes Japanese names (mtools writes those wrongly): the drive reads exactly them.
TEST_F(ImageTest, ShiftJisNamesWrittenByDosAreRead) {
  const std::string image = Make("hdm", "DOS.HDM");
  std::ofstream(root_ / "ONE.TXT") << "hyou";
  std::ofstream(root_ / "TWO.DAT") << "e5 first";
  Shell("mmd -i " + image + " ::DIR1");
  Shell("mcopy -i " + image + " " + (root_ / "ONE.TXT").string() + " ::DIR1/ONE.TXT");
  Shell("mcopy -i " + image + " " + (root_ / "TWO.DAT").string() + " ::TWO.DAT");
  // Each name's 11 bytes, wherever mtools put the entry, become what DOS stores.
  auto rename = [&](std::string_view from, std::string_view to) {
    std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    f.seekp(static_cast<std::streamoff>(at));
    f.write(to.data(), static_cast<std::streamsize>(to.size()));
  };
  rename("DIR1       ", "\x83\x5c\x83\x74\x83\x67     ");  // ソフト
  rename("TWO     DAT", "\x05\x40\x96\x83    DAT");        // 蕁麻.DAT, its E5h kept as 05h
  rename("ONE     TXT", "\x95\x5c      TXT");              // 表.TXT
  auto disk = OpenImage(image);
  EXPECT_EQ(Listing(*disk, "A:\\*.*", attribute::kAll), "ソフト:10 蕁麻.DAT:20");
  EXPECT_EQ(Listing(*disk, Sjis("A:\\ソフト\\*.*"), attribute::kAll), ".:10 ..:10 表.TXT:20");
  EXPECT_EQ(Get(*disk, Sjis("A:\\ソフト\\表.TXT")), "hyou");
  EXPECT_EQ(Get(*disk, Sjis("a:\\蕁麻.dat")), "e5 first");
}

// Seeks, writes past the end, cutting, and a full disk: a short write, as on a folder drive,
// that leaves a consistent filesystem.
TEST_F(ImageTest, FilesGrowShrinkAndFillTheDisk) {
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

}  // namespace
}  // namespace kolu::host::image
