#include "host/image/image_maker.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "host/image/container.h"
#include "host/image/image_test_support.h"

namespace kolu::host::image {
namespace {

// A blank floppy of the format in the container, written to `path`; the error, or empty.
std::string MakeFloppy(const std::string& path, const FloppyFormat& f) {
  FatLayout layout;
  layout.Bytes = f.Bytes();
  layout.SectorSize = f.SectorSize;
  layout.ClusterSectors = f.ClusterSectors;
  layout.RootEntries = f.RootEntries;
  layout.FatSectors = f.FatSectors;
  layout.Media = f.Media;
  layout.TrackSectors = f.Sectors;
  layout.Heads = f.Heads;
  bool fat16 = true;
  std::string error;
  std::vector<Piece> pieces = MakeFat(layout, fat16, error);
  if (pieces.empty() || fat16) return "MakeFat: " + error;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  DiskReader read = [&](uint64_t offset, char* buffer, size_t size) {
    std::memset(buffer, 0, size);
    for (const Piece& p : pieces)
      for (size_t i = 0; i < p.Bytes.size(); ++i)
        if (p.Offset + i >= offset && p.Offset + i < offset + size) buffer[p.Offset + i - offset] = p.Bytes[i];
    return 0;
  };
  int err = WriteContainer(fd, ContainerOfName(path), {f.SectorSize, f.Sectors, f.Heads, f.Cylinders}, read, error);
  ::close(fd);
  return err == 0 ? "" : error;
}

// Every floppy format in every container that holds it mounts with the clusters PC-98 DOS
// gives it, and the container reads back with its geometry.
TEST_F(ImageTest, BlankFloppiesInEveryContainer) {
  struct Row {
    const char* Format;
    uint32_t Clusters;
  } rows[] = {{"2HD", 1221}, {"2hc", 2371}, {"1.44M", 2847}, {"640K", 634}, {"720K", 713}};
  for (const Row& row : rows) {
    const FloppyFormat* f = FindFloppyFormat(row.Format);
    ASSERT_NE(f, nullptr) << row.Format;
    for (const char* ext : {"HDM", "FDI", "D88", "DIM"}) {
      SCOPED_TRACE(std::string(row.Format) + " " + ext);
      const std::string path = (root_ / ("F." + std::string(ext))).string();
      const std::string error = MakeFloppy(path, *f);
      if (std::string(ext) == "DIM" && f->DimMedia < 0) {
        EXPECT_EQ(error, "a DIM image holds 2HD, 2HC and 1.44 MB floppies only");
        continue;
      }
      ASSERT_EQ(error, "");
      auto disk = OpenImage(path);
      ASSERT_NE(disk, nullptr);
      EXPECT_EQ(disk->Filesystem().Clusters(), row.Clusters);
      EXPECT_EQ(disk->Filesystem().FreeClusters(), row.Clusters);
      EXPECT_FALSE(disk->Filesystem().Fat16());
      DiskDescription d = DescribeDisk(*disk->Store());
      EXPECT_EQ(d.Error, "");
      EXPECT_TRUE(d.Floppy);
      EXPECT_EQ(d.Container, std::string(ext) == "HDM" ? "raw" : ext);
      EXPECT_EQ(FloppyFormatOf(d.SectorSize, d.Sectors, d.Heads, d.Cylinders), f);
    }
  }
}

// A new entry takes the first free slot: a deleted one, else the end mark, which then moves to
// the slot after it even when that slot holds old bytes.
TEST_F(ImageTest, NewEntriesTakeTheFirstFreeSlot) {
  const std::string image = Make("hdm", "SLOTS.HDM");
  const uint64_t root = 5 * 1024;
  {
    auto disk = OpenImage(image);
    Put(*disk, "A:\\A.TXT", "a");
    Put(*disk, "A:\\B.TXT", "b");
    Put(*disk, "A:\\C.TXT", "c");
    EXPECT_EQ(disk->Delete("A:\\B.TXT"), 0);
    Put(*disk, "A:\\D.TXT", "d");  // into B's slot
    EXPECT_EQ(disk->Commit(), "");
  }
  {
    std::fstream raw(image, std::ios::binary | std::ios::in | std::ios::out);
    raw.seekp(static_cast<std::streamoff>(root + 4 * 32));  // old bytes after the end mark
    raw.write("OLD     TXT", 11);
  }
  auto disk = OpenImage(image);
  Put(*disk, "A:\\E.TXT", "e");
  EXPECT_EQ(Listing(*disk, "A:\\*.*", attribute::kAll), "A.TXT:20 C.TXT:20 D.TXT:20 E.TXT:20");
  DirSlot slot;
  bool isRoot = false;
  ASSERT_EQ(disk->Lookup(DiskPath("A:\\D.TXT"), slot, isRoot), 0);
  EXPECT_EQ(slot.Offset, root + 32);
  ASSERT_EQ(disk->Lookup(DiskPath("A:\\E.TXT"), slot, isRoot), 0);
  EXPECT_EQ(slot.Offset, root + 3 * 32);
  EXPECT_EQ(disk->CreateNew("A:\\e.txt").Error, EEXIST);
  EXPECT_EQ(disk->Commit(), "");
  ExpectClean(image, 0);
}

}  // namespace
}  // namespace kolu::host::image
