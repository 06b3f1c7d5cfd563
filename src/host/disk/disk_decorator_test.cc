#include "host/disk/disk_decorator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/disk/posix_disk.h"
#include "test/test_support.h"

namespace kolu::host {
namespace {

// A decorator that wraps every file it opens and notes, at each copy, whether the destination
// was one of its own files.
class Wrapping : public DiskDecorator {
 public:
  using DiskDecorator::DiskDecorator;

  class File : public FileDecorator {
   public:
    File(std::unique_ptr<DosFile> below, Wrapping& disk) : FileDecorator(std::move(below), disk), disk_(disk) {}
    CopyResult CopyTo(DosFile& destination) override {
      disk_.OwnDestinations += OfThisLayer<File>(destination) != nullptr ? 1 : 0;
      return FileDecorator::CopyTo(destination);
    }

   private:
    Wrapping& disk_;
  };

  OpenResult Open(const DiskPath& path, OpenMode mode) override {
    OpenResult opened = below_.Open(path, mode);
    if (opened.File) opened.File = std::make_unique<File>(std::move(opened.File), *this);
    return opened;
  }

  int OwnDestinations = 0;
};

// Two decorators over the folder disk, as the trace stands over the journal: each hands the
// layer below its own files, so the folder disk still finds the host file under both.
TEST(DiskDecorator, EachLayerUnwrapsItsOwnFiles) {
  test::ScratchFolder scratch{"kolu-decorator"};
  scratch.Write("a/FROM.TXT", "hello");
  scratch.Write("a/TO.TXT", "");
  PosixDisk folders(test::ScratchDrives(scratch, "A"));
  Wrapping inner(folders);
  Wrapping outer(static_cast<Disk&>(inner));

  OpenResult from = outer.Open("A:\\FROM.TXT", OpenMode::kRead);
  OpenResult to = outer.Open("A:\\TO.TXT", OpenMode::kWrite);
  OpenResult innerOnly = inner.Open("A:\\FROM.TXT", OpenMode::kRead);
  ASSERT_TRUE(from.File && to.File && innerOnly.File);
  EXPECT_TRUE(outer.SameFile(*from.File, "A:\\from.txt"));
  EXPECT_FALSE(outer.SameFile(*from.File, "A:\\TO.TXT"));
  // A file of the inner layer passes the outer one as it is, and the inner one unwraps it.
  EXPECT_TRUE(outer.SameFile(*innerOnly.File, "A:\\FROM.TXT"));
  EXPECT_EQ(from.File->Unwrap(inner), nullptr);

  const CopyResult copied = from.File->CopyTo(*to.File);
  EXPECT_EQ(copied.Count, 5);
  EXPECT_EQ(copied.Error, 0);
  EXPECT_EQ(outer.OwnDestinations, 1);
  EXPECT_EQ(inner.OwnDestinations, 1);
  EXPECT_EQ(to.File->Close(), 0);
  EXPECT_EQ(scratch.Read("a/TO.TXT"), "hello");
}

}  // namespace
}  // namespace kolu::host
