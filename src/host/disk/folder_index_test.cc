#include "host/disk/folder_index.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/disk/dos_names.h"
#include "host/disk/posix_disk.h"

namespace kolu::host {
namespace {

namespace fs = std::filesystem;

class FolderIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kolu-index-XXXXXX";
    root_ = mkdtemp(pattern);
    DriveFolders drives;
    drives['C' - 'A'] = root_.string();
    disk_ = std::make_unique<PosixDisk>(drives);
  }
  void TearDown() override { fs::remove_all(root_); }

  void Touch(const std::string& name) { std::ofstream(root_ / name) << "x"; }
  // Where the disk puts a DOS path of drive C, relative to the drive's folder.
  std::string Place(const std::string& dos) {
    return fs::path(disk_->Resolve(dos).value()).lexically_relative(root_).string();
  }
  std::string Found(const std::string& pattern) {
    DosSearch search;
    return disk_->FindFirst(pattern, attribute::kAll, search) ? search.Found.Name : "";
  }

  fs::path root_;
  std::unique_ptr<PosixDisk> disk_;
};

// Names made, renamed and removed by another process between two look-ups are seen by the
// next one, also when the folder was just read and changes within the same clock tick.
TEST_F(FolderIndexTest, SeesChangesMadeBehindItsBack) {
  EXPECT_EQ(Place("C:\\LATER.TXT"), "LATER.TXT");
  ASSERT_EQ(std::system(("cd '" + root_.string() + "' && echo x >later.txt && echo y >'Long Name.txt'").c_str()), 0);
  EXPECT_EQ(Place("C:\\LATER.TXT"), "later.txt");
  EXPECT_EQ(Place("C:\\LONGNA~1.TXT"), "Long Name.txt");
  EXPECT_EQ(Found("C:\\LONGNA~1.TXT"), "LONGNA~1.TXT");
  ASSERT_EQ(std::system(("cd '" + root_.string() + "' && mv later.txt Gone.txt && rm 'Long Name.txt'").c_str()), 0);
  EXPECT_EQ(Place("C:\\LATER.TXT"), "LATER.TXT");
  EXPECT_EQ(Place("C:\\GONE.TXT"), "Gone.txt");
  EXPECT_EQ(Found("C:\\LONGNA~1.TXT"), "");
  for (int i = 0; i < 2000; ++i) {
    const std::string n = std::to_string(i);
    ASSERT_EQ(Place("C:\\F" + n + ".TXT"), "F" + n + ".TXT");
    Touch("f" + n + ".txt");
    ASSERT_EQ(Place("C:\\F" + n + ".TXT"), "f" + n + ".txt");
    fs::remove(root_ / ("f" + n + ".txt"));
    ASSERT_EQ(Place("C:\\F" + n + ".TXT"), "F" + n + ".TXT");
  }
}

// A folder replaced under the same path is a new folder; one that shifts aliases shows the
// shift in the next listing, as a fresh read of the folder would.
TEST_F(FolderIndexTest, ListsWhatAFreshReadWould) {
  fs::create_directories(root_ / "sub");
  std::ofstream(root_ / "sub" / "old name.txt") << "x";
  EXPECT_EQ(Place("C:\\SUB\\OLDNAM~1.TXT"), "sub/old name.txt");
  fs::rename(root_ / "sub", root_ / "was");
  fs::create_directories(root_ / "sub");
  std::ofstream(root_ / "sub" / "new name.txt") << "x";
  EXPECT_EQ(Place("C:\\SUB\\NEWNAM~1.TXT"), "sub/new name.txt");
  EXPECT_EQ(Place("C:\\SUB\\OLDNAM~1.TXT"), "sub/OLDNAM~1.TXT");

  // A kept index, changed name by name: each new long name may shift the aliases after it.
  FolderIndex index;
  EXPECT_EQ(index.Match(root_.string(), "LONGNA~1.TXT", "LONGNA~1.TXT"), "");
  for (const char* name : {"longname c.txt", "longname b.txt", "LONGNA~1.TXT", "longname a.txt", "short.txt"}) {
    Touch(name);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> dos = AssignDosNamesByFullSearch(names);
    std::string want, listed;
    for (size_t i = 0; i < names.size(); ++i) want += names[i] + "=" + dos[i] + " ";
    for (const FolderIndex::Named& entry : index.List(root_.string(), FolderIndex::ListFor::kSearch))
      listed += entry.Host + "=" + entry.Dos + " ";
    EXPECT_EQ(listed, want);
  }
  EXPECT_EQ(index.Match(root_.string(), "LONGNA~2.TXT", "LONGNA~2.TXT"), "longname a.txt");
  EXPECT_EQ(index.DosNameOf(root_.string(), "longname c.txt"), "LONGNA~4.TXT");
}

// More folders than are kept, and a kept folder removed and made again under its name: each
// look-up still sees the folder as it is.
TEST_F(FolderIndexTest, FoldersLeftOrRemovedAreReadAgain) {
  const size_t folders = FolderIndex::kKeptFolders + 6;
  for (size_t i = 0; i < folders; ++i) fs::create_directories(root_ / ("d" + std::to_string(i)));
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < folders; ++i) {
      const std::string dir = "d" + std::to_string(i);
      const std::string name = "late file " + std::to_string(round) + ".txt";
      ASSERT_EQ(Place("C:\\" + dir + "\\LATEFI~" + std::to_string(round + 1) + ".TXT"),
                dir + "/LATEFI~" + std::to_string(round + 1) + ".TXT");
      std::ofstream(root_ / dir / name) << "x";
    }
    for (size_t i = 0; i < folders; ++i) {
      const std::string dir = "d" + std::to_string(i);
      EXPECT_EQ(Place("C:\\" + dir + "\\LATEFI~" + std::to_string(round + 1) + ".TXT"),
                dir + "/late file " + std::to_string(round) + ".txt");
    }
  }
  // The last folder looked at is still kept.
  const std::string last = "d" + std::to_string(folders - 1);
  fs::remove_all(root_ / last);
  fs::create_directories(root_ / last);
  EXPECT_EQ(Place("C:\\" + last + "\\LATEFI~1.TXT"), last + "/LATEFI~1.TXT");
  std::ofstream(root_ / last / "Late File.txt") << "x";
  EXPECT_EQ(Place("C:\\" + last + "\\LATEFI~1.TXT"), last + "/Late File.txt");
}

}  // namespace
}  // namespace kolu::host
