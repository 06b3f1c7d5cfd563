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

}  // namespace
}  // namespace kolu::host::image
