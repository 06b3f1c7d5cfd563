#include "host/image/image_store.h"

#include <sys/stat.h>
#include <sys/wait.h>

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

// A hard-disk image takes its changes in place through the journal: the inode stays, the
// journal goes, and more changed blocks than memory keeps (the scratch file's) arrive too.
TEST_F(ImageTest, HardDiskImageWrittenInPlace) {
  const std::string image = Make("hdi-ide", "IN.HDI");
  struct stat st {};
  ::stat(image.c_str(), &st);
  const ino_t inode = st.st_ino;
  auto disk = OpenImage(image);
  const std::string big(6 << 20, 'b');
  Put(*disk, "A:\\BIG.DAT", big);
  Put(*disk, "A:\\SMALL.TXT", "small");
  EXPECT_EQ(disk->Commit(), "");
  ::stat(image.c_str(), &st);
  EXPECT_EQ(st.st_ino, inode);
  EXPECT_FALSE(fs::exists(JournalPath(image)));
  disk.reset();
  ExpectClean(image, 4096 + 69632);
  disk = OpenImage(image);
  EXPECT_EQ(Get(*disk, "A:\\BIG.DAT"), big);
  EXPECT_EQ(Get(*disk, "A:\\SMALL.TXT"), "small");
}

// A run that ends while it writes in place leaves a journal; the next opening rolls the image
// back to what it held before, says so and removes the journal. A journal cut short (its
// checksum fails) means the image was not touched: it is removed with a notice. One that
// names another file refuses the opening.
TEST_F(ImageTest, JournalRollsBackAnUnfinishedWrite) {
  const std::string image = Make("hdi-ide", "KILL.HDI");
  const std::string before = Shell("sha1sum < " + image);
  pid_t child = ::fork();
  if (child == 0) {
    auto disk = OpenImage(image);
    Put(*disk, "A:\\ONE.DAT", std::string(100000, '1'));
    Put(*disk, "A:\\TWO.DAT", std::string(100000, '2'));
    ImageStore::beforeInPlaceWrite = [](size_t written) {
      if (written > 0) ::_exit(0);
    };
    disk->Commit();
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string journal = JournalPath(image);
  ASSERT_TRUE(fs::exists(journal));
  EXPECT_NE(Shell("sha1sum < " + image), before);
  const std::string saved = (root_ / "saved").string();
  fs::copy_file(journal, saved);
  {
    std::string error;
    auto store = ImageStore::Open(image, error);
    ASSERT_NE(store, nullptr) << error;
    EXPECT_NE(store->Notice().find("rolled back"), std::string::npos) << store->Notice();
  }
  EXPECT_EQ(Shell("sha1sum < " + image), before);
  EXPECT_FALSE(fs::exists(journal));

  struct Case {
    std::string Journal;  // a shell command that writes the journal from the saved one
    std::string Notice, Error;
    bool NewInode = false;
  };
  const Case cases[] = {
      {"head -c 5000", "removed the unfinished journal", ""},
      {"head -c 3", "removed the unfinished journal", ""},
      {"sed 's/KOLUDONE/KOLUDUNE/'", "removed the unfinished journal", ""},
      // Whole, but the image is another file now (a copy took its name).
      {"cat", "", "belongs to another file", true},
  };
  for (const Case& c : cases) {
    Shell(c.Journal + " < " + saved + " > " + journal);
    if (c.NewInode) {
      fs::copy_file(image, image + ".new");
      fs::rename(image + ".new", image);
    }
    std::string error;
    auto store = ImageStore::Open(image, error);
    EXPECT_EQ(store == nullptr, !c.Error.empty()) << c.Journal;
    if (store) {
      EXPECT_NE(store->Notice().find(c.Notice), std::string::npos) << c.Journal << ": " << store->Notice();
    }
    EXPECT_NE(error.find(c.Error), std::string::npos) << c.Journal << ": " << error;
    EXPECT_EQ(Shell("sha1sum < " + image), before) << c.Journal;
    fs::remove(journal);
  }
}

// Another program that writes the image while the run has it keeps what it wrote: the run's
// changes are dropped, and Refresh takes the image as the program left it.
TEST_F(ImageTest, AnotherWriterIsNotOverwritten) {
  for (const std::string kind : {"fdi", "hdi-ide"}) {
    const std::string image = Make(kind, kind == "fdi" ? "OTHER.FDI" : "OTHER.HDI");
    auto disk = OpenImage(image);
    Put(*disk, "A:\\RUN.TXT", "run");
    Shell("printf other | dd of=" + image + " bs=1 seek=100 conv=notrunc");
    const std::string other = Shell("sha1sum < " + image);
    EXPECT_NE(disk->Commit().find("another program wrote the image"), std::string::npos) << kind;
    EXPECT_TRUE(disk->Store()->WrittenElsewhere());
    EXPECT_EQ(Shell("sha1sum < " + image), other) << kind;
    bool changed = false;
    EXPECT_EQ(disk->Store()->Refresh(changed), 0);
    EXPECT_TRUE(changed);
    EXPECT_EQ(disk->Remount(), "");
    Put(*disk, "A:\\AFTER.TXT", "after");
    EXPECT_EQ(disk->Commit(), "") << kind;
    disk.reset();
    disk = OpenImage(image);
    EXPECT_EQ(Get(*disk, "A:\\AFTER.TXT"), "after");
    EXPECT_EQ(Get(*disk, "A:\\RUN.TXT"), "error 2");
  }
}

}  // namespace
}  // namespace kolu::host::image
