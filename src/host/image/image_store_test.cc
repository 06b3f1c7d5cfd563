#include "host/image/image_store.h"

#include "host/image/image_test_support.h"

namespace kolu::host::image {
namespace {

// Nothing reaches the image file before Commit, and Commit leaves its header as it was.
TEST_F(ImageTest, ChangesWaitForCommit) {
  const std::string image = Make("fdi", "WAIT.FDI");
  const std::string before = Shell("sha1sum < " + image);
  const std::string header = Shell("head -c 4096 " + image + " | sha1sum");
  auto disk = OpenImage(image);
  Put(*disk, "A:\\X.TXT", "x");
  EXPECT_EQ(Shell("sha1sum < " + image), before);
  EXPECT_EQ(disk->Commit(), "");
  EXPECT_NE(Shell("sha1sum < " + image), before);
  EXPECT_EQ(Shell("head -c 4096 " + image + " | sha1sum"), header);
  EXPECT_EQ(Shell("ls -a " + root_.string() + " | grep -c kolu-"), "0\n");
  // A new file that a killed run left behind goes when the image is next opened for writing.
  disk.reset();
  std::ofstream(root_ / ".WAIT.FDI.kolu-Ab12Cd") << "left";
  std::ofstream(root_ / ".OTHER.FDI.kolu-Ab12Cd") << "another image's";
  disk = OpenImage(image);
  EXPECT_FALSE(fs::exists(root_ / ".WAIT.FDI.kolu-Ab12Cd"));
  EXPECT_TRUE(fs::exists(root_ / ".OTHER.FDI.kolu-Ab12Cd"));
}

}  // namespace
}  // namespace kolu::host::image
