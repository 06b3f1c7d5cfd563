#include "host/image/container.h"

#include <fstream>

#include "host/image/image_test_support.h"

namespace kolu::host::image {
namespace {

// Each container: a directory and a file written, put in place, read back by a fresh drive and,
// where the filesystem lies in one piece, by mtools and fsck.fat.
TEST_F(ImageTest, EveryContainerIsReadAndWritten) {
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
TEST_F(ImageTest, MalformedImagesAreRefused) {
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
    cases.push_back(
        {p, p, "the header gives 4096 bytes of header and 1261569 bytes of data, the file holds 1265664 bytes"});
  }
  {
    std::string p = Make("nhd", "GEOMETRY.NHD");
    patch(p, 0x114, {0x00, 0x10});  // 4096 cylinders
    cases.push_back(
        {p, p,
         "the header's geometry gives 285212672 bytes of data after 512 bytes of header, the file holds 11211264 bytes"});
  }
  {
    // Counts beyond what any disk has are refused before they are multiplied or allocated.
    std::string p = Make("fdi", "HUGE.FDI");
    patch(p, 20, {0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00});
    cases.push_back({p, p,
                     "the header gives 65535 cylinders, 65536 heads and 1048576 sectors a track, more than a disk "
                     "has (at most 65535, 255 and 255)"});
  }
  {
    std::string p = Make("nhd", "HUGE.NHD");
    patch(p, 0x114, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    cases.push_back({p, p,
                     "the header gives 4294967295 cylinders, 65535 heads and 65535 sectors a track, more than a "
                     "disk has (at most 65535, 255 and 255)"});
  }
  {
    std::string p = Make("d88", "MANY.D88");
    patch(p, 0x2B0 + 4, {0xFF, 0xFF});
    cases.push_back({p, p, "track 0 claims 65535 sectors, more than a track holds (at most 255)"});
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
  {
    // The first partition's filesystem claims one sector of 1024 bytes more than its 160
    // cylinders of 8 x 33 x 256 bytes hold, which would reach into the second partition.
    std::string p = Make("hdi", "OVER.HDI");
    patch(p, 4096 + 67584 + 19, {0x91, 0x29});  // 10641 sectors
    cases.push_back({p, p, "the filesystem claims 10896384 bytes, the disk holds 10813440"});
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
TEST_F(ImageTest, ImagesThatCannotTakeWritesAreOnlyRead) {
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

}  // namespace
}  // namespace kolu::host::image

namespace kolu::host::image {
namespace {

// Headers, partition tables and boot sectors with bytes changed at random: each image is refused
// with a line or opened and read, never more (the sanitizer build watches the reads).
TEST_F(ImageTest, ChangedHeadersAreRefusedOrRead) {
  struct Kind {
    const char* Name;
    const char* File;
    uint64_t Span;  // the bytes that may change: headers, the partition table, the boot sector
  };
  const Kind kinds[] = {{"d88", "H.D88", 0x2B0 + 16 * 20},
                        {"dim", "H.DIM", 256 + 1024},
                        {"hdi-ide", "H.HDI", 4096 + 1024},
                        {"nhd", "H.NHD", 512 + 1024},
                        {"fdi", "H.FDI", 4096 + 1024}};
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245 + 12345; };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.Name);
    const std::string image = Make(kind.Name, kind.File);
    std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
    std::string original(kind.Span, '\0');
    f.read(original.data(), static_cast<std::streamsize>(original.size()));
    for (int round = 0; round < 150; ++round) {
      std::string changed = original;
      for (uint32_t n = 1 + next() % 4; n > 0; --n)
        changed[(next() >> 8) % changed.size()] = static_cast<char>(next() >> 16);
      f.seekp(0);
      f.write(changed.data(), static_cast<std::streamsize>(changed.size()));
      f.flush();
      std::string error;
      if (std::unique_ptr<ImageDisk> disk = ImageDisk::Open(image, error)) {
        Listing(*disk, "A:\\*.*", attribute::kAll);
        Get(*disk, "A:\\NONE.TXT");
      } else {
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_EQ(error.rfind("kolu: " + image + ": ", 0), 0u) << error;
      }
    }
  }
}

}  // namespace
}  // namespace kolu::host::image
