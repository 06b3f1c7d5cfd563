#include "host/image/image_drives.h"

#include "host/image/image_test_support.h"

namespace kolu::host::image {
namespace {

// Two drives on partitions of one hard-disk image: both drives' changes reach the image, in one
// step; two drives on one filesystem are refused.
TEST_F(ImageTest, PartitionsOfOneImageAreCommittedTogether) {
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

// A set of three floppy images in drive A: a path on exactly one other disk brings it in, and
// the changes on every disk, in the drive or out of it, reach its image at the end.
TEST_F(ImageTest, EveryDiskOfASetKeepsItsChanges) {
  const std::string one = Make("fdi", "DISK1.FDI"), two = Make("fdi", "DISK2.FDI"), three = Make("hdm", "DISK3.HDM");
  std::array<std::string, 26> specs;
  specs[0] = one + "," + two + "," + three;
  {
    ImageDrives drives;
    ASSERT_EQ(drives.Open(specs), "");
    Disk& a = *drives.Drive('A');
    DiskSet* set = drives.Sets().Of('A');
    ASSERT_NE(set, nullptr);
    Put(a, "A:\\ON1.TXT", "1");  // onto the disk in the drive
    ASSERT_EQ(drives.Sets().Insert('A', 2), "");
    ASSERT_EQ(a.MakeDirectory(DiskPath("A:\\DATA2")), 0);
    Put(a, "A:\\DATA2\\ON2.TXT", "2");
    ASSERT_EQ(drives.Sets().Insert('A', 3), "");
    Put(a, "A:\\ON3.TXT", "3");
    // Disk 1 alone holds ON1.TXT, disk 2 alone DATA2: each goes in for its path.
    EXPECT_EQ(Get(a, "A:\\ON1.TXT"), "1");
    EXPECT_EQ(set->InDrive(), 0u);
    Put(a, "A:\\DATA2\\MORE.TXT", "more");
    EXPECT_EQ(set->InDrive(), 1u);
    EXPECT_TRUE(drives.Commit().empty());
  }
  EXPECT_NE(Shell("mdir -b -i " + one + "@@4096 ::").find("ON1.TXT"), std::string::npos);
  EXPECT_EQ(Shell("mtype -i " + two + "@@4096 ::DATA2/MORE.TXT"), "more");
  EXPECT_EQ(Shell("mtype -i " + three + " ::ON3.TXT"), "3");
  EXPECT_EQ(Shell("mdir -b -i " + three + " ::").find("ON1"), std::string::npos);
  ExpectClean(one, 4096);
  ExpectClean(two, 4096);
  ExpectClean(three, 0);
  // One image twice in a set is one filesystem twice.
  specs[0] = one + "," + one;
  ImageDrives twice;
  EXPECT_EQ(twice.Open(specs), "kolu: " + one + ": drive A: names the same filesystem twice in its set");
}

// One image named through a hard link is the same image, not another run's; two partitions
// whose cylinders overlap would write over each other, and are refused.
TEST_F(ImageTest, HardLinksAreOneImageAndOverlappingPartitionsAreRefused) {
  const std::string image = Make("hdi", "LINKED.HDI");
  const std::string linked = image + ".link.HDI";
  ASSERT_EQ(::link(image.c_str(), linked.c_str()), 0);
  std::array<std::string, 26> specs;
  specs['C' - 'A'] = image;
  specs['D' - 'A'] = linked + ":2";
  {
    ImageDrives drives;
    EXPECT_EQ(drives.Open(specs), "");
  }
  specs['D' - 'A'] = linked + ":1";
  {
    ImageDrives drives;
    EXPECT_EQ(drives.Open(specs), "kolu: " + linked + ":1: drives C and D name the same filesystem");
  }
  // The first partition's end moved from cylinder 160 to 200, past the second's start (161).
  {
    std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4096 + 256 + 14);
    f.put(static_cast<char>(200));
    f.put(0);
  }
  specs['D' - 'A'] = image + ":2";
  ImageDrives drives;
  EXPECT_EQ(drives.Open(specs), "kolu: " + image + ":2: drives C and D name partitions that overlap");
}

}  // namespace
}  // namespace kolu::host::image

namespace kolu::host::image {
namespace {

// The new file a stopped run left beside its image goes when a run opens the image, but not
// when a dry run does: a dry run changes nothing.
TEST_F(ImageTest, ADryRunLeavesTheFilesAStoppedRunLeft) {
  const std::string image = Make("hdm", "LEFT.HDM");
  const std::string left = image.substr(0, image.rfind('/') + 1) + ".LEFT.HDM.kolu-abcdef";
  std::ofstream(left) << "left";
  std::array<std::string, 26> specs;
  specs[0] = image;
  {
    ImageDrives dry;
    ASSERT_EQ(dry.Open(specs, false), "");
  }
  EXPECT_TRUE(std::filesystem::exists(left));
  {
    ImageDrives run;
    ASSERT_EQ(run.Open(specs), "");
  }
  EXPECT_FALSE(std::filesystem::exists(left));
}

}  // namespace
}  // namespace kolu::host::image
