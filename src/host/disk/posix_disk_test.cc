#include "host/disk/posix_disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "test/test_support.h"

namespace kolu::host {
namespace {

namespace fs = std::filesystem;

// Drive A and drive C on folders of a fresh scratch folder; every other drive is missing.
class PosixDiskTest : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each test, so folders and names that the disk has already
  // looked up do not carry over. Drive B stays unmapped, and the tests use it as the missing
  // drive.
  void SetUp() override { disk_ = std::make_unique<PosixDisk>(test::ScratchDrives(scratch_, "AC")); }

  std::string Host(const std::string& relative) const { return scratch_.Host(relative); }
  void Write(const std::string& relative, const std::string& content) { scratch_.Write(relative, content); }
  std::string Read(const std::string& relative) const { return scratch_.Read(relative); }
  void MakeReadOnly(const std::string& relative) { chmod(Host(relative).c_str(), 0444); }

  // The entries a search delivers, as "NAME:attribute" in order.
  std::string Listing(const std::string& pattern, uint8_t attributes) {
    DosSearch search;
    std::string out;
    // FindFirst fills `search` and FindNext moves it on; Found is read only after one of them has
    // returned true.
    for (bool found = disk_->FindFirst(pattern, attributes, search); found; found = FindNext(search)) {
      char attr[8];
      // The two hex digits are the sum of the DOS attribute bits: 01 read-only, 02 hidden, 04
      // system, 10 directory, 20 archive. A read-only file therefore shows as 21.
      std::snprintf(attr, sizeof attr, "%02X", search.Found.Attribute);
      out += (out.empty() ? "" : " ") + search.Found.Name + ":" + attr;
    }
    return out;
  }

  test::ScratchFolder scratch_{"kolu-disk"};
  // Members are initialised in the order they are declared, so this one has to stay below
  // scratch_, whose Root() it calls.
  const fs::path root_ = scratch_.Root();
  std::unique_ptr<PosixDisk> disk_;
};

TEST_F(PosixDiskTest, ResolvesDrivesCaseAndDotDot) {
  Write("a/setup.exe", "x");
  Write("a/Sub/file.txt", "x");
  Write("a/LongFileName.txt", "x");
  struct Row {
    std::string dos, host;
  };
  // An existing name is found whatever its case, while a new one keeps the case it was given:
  // "sub\New.Txt" becomes "Sub/New.Txt". In the third row the first ".." undoes SUB and the other
  // two stay at the drive's root. In the Japanese row the second byte of the first character is
  // 5C, the code of a backslash, and must not split the name.
  const Row rows[] = {
      {"A:\\SETUP.EXE", "a/setup.exe"},
      {"a:/sub/FILE.TXT", "a/Sub/file.txt"},
      {"A:\\SUB\\..\\..\\..\\SETUP.EXE", "a/setup.exe"},
      {"A:\\..", "a"},
      {"A:NEW.TXT", "a/NEW.TXT"},
      {"A:\\sub\\New.Txt", "a/Sub/New.Txt"},
      {"A:\\LONGFI~1.TXT", "a/LongFileName.txt"},
      {"A:\\longfilename.TXT", "a/LongFileName.txt"},
      {"A:\\\x83\x5c\x83\x74\x83\x67\\X", "a/ソフト/X"},
      {"C:\\", "c"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dos);
    std::optional<std::string> host = disk_->Resolve(row.dos);
    ASSERT_TRUE(host.has_value());
    // Normalising both sides forgives a stray "." in the path, but not a trailing slash, which
    // would still compare as different.
    EXPECT_EQ(fs::path(*host).lexically_normal(), fs::path(Host(row.host)).lexically_normal());
  }
  // An unmapped drive has no path at all. A path marked as a host path is passed through even when
  // it looks like a drive, and one without a drive letter is passed through as long as no
  // confining folder is set.
  EXPECT_FALSE(disk_->Resolve("B:\\SETUP.EXE").has_value());
  EXPECT_EQ(disk_->Resolve(DiskPath::Host("A:\\x")), "A:\\x");
  EXPECT_EQ(disk_->Resolve("rel/x.txt"), "rel/x.txt");
}

TEST_F(PosixDiskTest, ResolveForChangeSaysTheStateAndServesOnlyTheNextCall) {
  Write("c/File.txt", "12345");
  fs::create_directory(Host("c/Sub"));
  fs::create_symlink("File.txt", Host("c/link.txt"));
  using Kind = EntryState::Kind;
  struct Row {
    const char* dos;
    Kind what;
    int64_t size;
  };
  for (const Row& row :
       {Row{"C:\\FILE.TXT", Kind::kFile, 5}, Row{"C:\\SUB", Kind::kFolder, 0}, Row{"C:\\LINK.TXT", Kind::kFile, 5},
        Row{"C:\\NEW.TXT", Kind::kAbsent, 0}, Row{"C:\\NODIR\\NEW.TXT", Kind::kAbsent, 0}}) {
    SCOPED_TRACE(row.dos);
    std::optional<ResolvedEntry> resolved = disk_->ResolveForChange(row.dos);
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(resolved->Host, disk_->Resolve(row.dos));
    EXPECT_EQ(resolved->State.What, row.what);
    EXPECT_EQ(resolved->State.Size, row.size);
  }
  EXPECT_FALSE(disk_->ResolveForChange("B:\\X").has_value());

  // The next call of the same path takes the look-up: the change it makes is the one asked.
  ASSERT_TRUE(disk_->ResolveForChange("C:\\MADE.TXT").has_value());
  ASSERT_EQ(disk_->Create("C:\\MADE.TXT").Error, 0);
  EXPECT_TRUE(fs::exists(Host("c/MADE.TXT")));
  // Any other call in between drops it: what changed meanwhile is seen.
  ASSERT_TRUE(disk_->ResolveForChange("C:\\GONE.TXT").has_value());
  EXPECT_EQ(disk_->Open("C:\\FILE.TXT", OpenMode::kRead).Error, 0);  // a call of another path
  Write("c/gone.txt", "outside");
  EXPECT_EQ(disk_->Delete("C:\\GONE.TXT"), 0);
  EXPECT_FALSE(fs::exists(Host("c/gone.txt")));
}

TEST_F(PosixDiskTest, ConfinedPathsWithoutADriveStayInTheirFolder) {
  disk_->ConfineHostPaths(Host("c"));
  // The ".." steps stop at the confining folder just as they do at a drive's root, so the rest of
  // the path lands below it. Nothing named "etc" exists there: resolving does not need the path to
  // exist.
  EXPECT_EQ(disk_->Resolve("\\..\\..\\etc\\passwd"), Host("c") + "/etc/passwd");
  EXPECT_EQ(disk_->Resolve("rel/x.txt"), Host("c") + "/rel/x.txt");
  EXPECT_EQ(disk_->Resolve("A:\\X"), Host("a") + "/X");
  EXPECT_EQ(disk_->Resolve(DiskPath::Host("/tmp/t")), "/tmp/t");  // command-line names as given
  EXPECT_NE(disk_->RemoveDirectory("\\"), 0);                     // the folder itself is a root, not removed
  EXPECT_TRUE(fs::exists(Host("c")));
}

TEST_F(PosixDiskTest, ListsInNameOrderWithDotsOnlyBelowTheRoot) {
  Write("c/zeta.txt", "x");
  Write("c/Alpha.TXT", "x");
  Write("c/.hidden", "x");
  Write("c/ro.txt", "x");
  MakeReadOnly("c/ro.txt");
  fs::create_directories(Host("c/DIR"));
  Write("c/DIR/inner", "x");
  mkfifo(Host("c/pipe").c_str(), 0666);
  // The order is that of the DOS names, so .hidden sorts as HIDDEN~1, between DIR and PIPE. Its 22
  // is archive plus hidden, and the FIFO shows as a system entry. A drive's root has no "." or
  // "..".
  EXPECT_EQ(Listing("C:\\*.*", attribute::kAll), "ALPHA.TXT:20 DIR:10 HIDDEN~1:22 PIPE:04 RO.TXT:21 ZETA.TXT:20");
  // Attribute 0 leaves out directories, hidden entries and the FIFO, yet still delivers read-only
  // files.
  EXPECT_EQ(Listing("C:\\*.*", 0), "ALPHA.TXT:20 RO.TXT:21 ZETA.TXT:20");
  EXPECT_EQ(Listing("C:*.*", attribute::kDirectory), "ALPHA.TXT:20 DIR:10 RO.TXT:21 ZETA.TXT:20");
  EXPECT_EQ(Listing("C:\\*.TXT", 0), "ALPHA.TXT:20 RO.TXT:21 ZETA.TXT:20");
  EXPECT_EQ(Listing("c:\\dir\\*.*", attribute::kAll), ".:10 ..:10 INNER:20");
  EXPECT_EQ(Listing("C:\\DIR\\..\\..\\*.TXT", 0), "ALPHA.TXT:20 RO.TXT:21 ZETA.TXT:20");
  // A name without wildcards finds its one entry, under its DOS name.
  EXPECT_EQ(Listing("C:\\dir", attribute::kAll), "DIR:10");
  EXPECT_EQ(Listing("C:\\alpha.txt", attribute::kAll), "ALPHA.TXT:20");
  EXPECT_EQ(Listing("C:\\HIDDEN~1", attribute::kAll), "HIDDEN~1:22");
  EXPECT_EQ(Listing("C:\\MISSING", attribute::kAll), "");
  // A bare root has no last name to match, so the search finds nothing, not even the root itself.
  EXPECT_EQ(Listing("C:\\", attribute::kAll), "");
  EXPECT_EQ(Listing("B:\\*.*", attribute::kAll), "");
}

// The directories of a folder are those a search for "*.*" with the directory attribute finds,
// in its order: links to folders count, hidden folders, files, dangling links and FIFOs do not.
TEST_F(PosixDiskTest, FindDirectoriesFindsWhatTheDirectorySearchFinds) {
  for (const char* dir : {"c/zeta", "c/Alpha", "c/.hidden", "c/long folder name", "c/long folder name 2"})
    fs::create_directories(Host(dir));
  Write("c/file.txt", "x");
  Write("c/long folder name 1", "x");  // a file that takes an alias before a folder
  fs::create_directory_symlink(Host("c/zeta"), Host("c/link"));
  fs::create_directory_symlink(Host("a"), Host("c/out"));  // leads out of drive C
  fs::create_symlink(Host("c/none"), Host("c/dangling"));
  mkfifo(Host("c/pipe").c_str(), 0666);
  fs::create_directories(Host("c/only/files"));
  Write("c/only/files/a.txt", "x");
  auto names = [](const std::vector<DosEntry>& entries) {
    std::string out;
    for (const DosEntry& e : entries) out += e.Name + "=" + e.HostName + " ";
    return out;
  };
  // The same comparison is made for host paths and for drive paths, because a link out of the
  // drive counts in the former and not in the latter.
  for (const DiskPath& path : {DiskPath::Host(Host("c")), DiskPath::Host(Host("c/only/files")),
                               DiskPath::Host(Host("c/zeta")), DiskPath("C:\\"), DiskPath("c:\\only")}) {
    SCOPED_TRACE(path.Text());
    // The qualified call runs the base class's version on the same disk, so the override has to
    // agree with it on order, aliases and host names alike.
    EXPECT_EQ(names(disk_->FindDirectories(path)), names(disk_->Disk::FindDirectories(path)));
  }
  // The file "long folder name 1" takes LONGFO~2, so the second folder must be LONGFO~3; numbering
  // the folders alone would give an alias that opens the file. OUT is absent because it leads out
  // of drive C.
  EXPECT_EQ(names(disk_->FindDirectories(DiskPath("C:\\"))),
            "ALPHA=Alpha LINK=link LONGFO~1=long folder name LONGFO~3=long folder name 2 ONLY=only ZETA=zeta ");
  EXPECT_NE(names(disk_->FindDirectories(DiskPath::Host(Host("c")))).find("OUT=out"), std::string::npos);
}

// Three host names that differ only in case would all be SETUP.EXE in DOS, so the listing must
// give each a name of its own that Open leads back to the same file.
TEST_F(PosixDiskTest, ListedNamesOpenTheirOwnEntries) {
  Write("a/setup.exe", "lower");
  Write("a/SETUP.EXE", "upper");
  Write("a/Setup.exe", "mixed");
  Write("a/a long name.text", "long");
  DosSearch search;
  std::vector<std::pair<std::string, uint32_t>> seen;
  for (bool found = disk_->FindFirst("A:\\*.*", 0, search); found; found = FindNext(search)) {
    OpenResult file = disk_->Open("A:\\" + search.Found.Name, OpenMode::kRead);
    ASSERT_TRUE(file.File) << search.Found.Name;
    char buffer[16];
    IoResult got = file.File->Read(buffer, sizeof buffer);
    seen.emplace_back(std::string(buffer, got.Count), search.Found.Size);
  }
  ASSERT_EQ(seen.size(), 4u);
  std::set<std::string> contents;
  for (const auto& [content, size] : seen) {
    // Each file has different content. If two listed names opened the same file, the set would end
    // up with fewer than four members even though four entries were seen.
    contents.insert(content);
    EXPECT_EQ(content.size(), size);
  }
  EXPECT_EQ(contents, (std::set<std::string>{"lower", "upper", "mixed", "long"}));
}

TEST_F(PosixDiskTest, ReadOnlyFilesRefuseWritingEvenForRoot) {
  Write("c/ro.txt", "keep");
  MakeReadOnly("c/ro.txt");
  EXPECT_TRUE(disk_->Open("C:\\RO.TXT", OpenMode::kRead).File);
  // Linux lets root write to a file whatever its mode bits say, so the refusal has to come from
  // the disk's own check of the mode.
  EXPECT_EQ(disk_->Open("C:\\RO.TXT", OpenMode::kReadWrite).Error, EACCES);
  EXPECT_EQ(disk_->Open("C:\\RO.TXT", OpenMode::kWrite).Error, EACCES);
  EXPECT_EQ(disk_->Create("C:\\RO.TXT").Error, EACCES);
  // On Linux, removing a file depends on the rights to its folder and not on the file's mode, so
  // this refusal too is a rule the disk adds.
  EXPECT_EQ(disk_->Delete("C:\\RO.TXT"), EACCES);
  EXPECT_EQ(Read("c/ro.txt"), "keep");
}

TEST_F(PosixDiskTest, OpenRefusesWhatIsNoFile) {
  fs::create_directories(Host("c/dir"));
  mkfifo(Host("c/pipe").c_str(), 0666);
  Write("c/x.txt", "x");
  EXPECT_EQ(disk_->Open("C:\\DIR", OpenMode::kRead).Error, EACCES);
  EXPECT_EQ(disk_->Open("C:\\PIPE", OpenMode::kReadWrite).Error, EACCES);
  // A wildcard is not expanded here: the pattern is reported as not found although x.txt would
  // match it, and Delete below must likewise leave that file alone.
  EXPECT_EQ(disk_->Open("C:\\*.TXT", OpenMode::kRead).Error, ENOENT);
  EXPECT_EQ(disk_->Open("C:\\NONE", OpenMode::kRead).Error, ENOENT);
  EXPECT_EQ(disk_->Open("B:\\X.TXT", OpenMode::kRead).Error, ENOENT);
  // The two errors stay distinct: a name taken by a directory is access denied, a folder that does
  // not exist is not found.
  EXPECT_EQ(disk_->Create("C:\\DIR").Error, EACCES);
  EXPECT_EQ(disk_->Create("C:\\NODIR\\X").Error, ENOENT);
  EXPECT_EQ(disk_->Delete("C:\\DIR"), EACCES);
  EXPECT_EQ(disk_->Delete("C:\\*.TXT"), ENOENT);
  EXPECT_TRUE(fs::exists(Host("c/x.txt")));
}

TEST_F(PosixDiskTest, DirectoriesNeverLeaveTheDrive) {
  // Both ".." steps stop at the root of C, so the folder is made as c/ESCAPE and not above the
  // scratch folder's drives.
  EXPECT_EQ(disk_->MakeDirectory("C:\\..\\..\\ESCAPE"), 0);
  EXPECT_TRUE(fs::is_directory(Host("c/ESCAPE")));
  EXPECT_FALSE(fs::exists(root_ / "ESCAPE"));
  EXPECT_EQ(disk_->MakeDirectory("C:\\ESCAPE"), EEXIST);
  // Linux would accept "escape" beside "ESCAPE"; the disk has to find the existing folder
  // regardless of case and refuse.
  EXPECT_EQ(disk_->MakeDirectory("c:\\escape"), EEXIST);
  EXPECT_EQ(disk_->RemoveDirectory("C:\\"), EACCES);
  // This path names the root again, and the next one ends in "." on a folder that is still empty,
  // so neither refusal can be explained by leftover contents.
  EXPECT_EQ(disk_->RemoveDirectory("C:\\ESCAPE\\.."), EACCES);
  EXPECT_EQ(disk_->RemoveDirectory("C:\\ESCAPE\\."), EACCES);
  EXPECT_TRUE(fs::is_directory(Host("c")));
  Write("c/ESCAPE/f", "x");
  EXPECT_EQ(disk_->RemoveDirectory("C:\\ESCAPE"), ENOTEMPTY);
  fs::remove(Host("c/ESCAPE/f"));
  EXPECT_EQ(disk_->RemoveDirectory("C:\\escape"), 0);
  EXPECT_FALSE(fs::exists(Host("c/ESCAPE")));
}

// A link inside a drive that leads out of its folder is missing, whatever is done through it;
// links that stay inside work as their target.
TEST_F(PosixDiskTest, LinksOutOfTheDriveAreMissing) {
  Write("outside/KEEP.TXT", "keep");
  Write("c/IN/FILE.TXT", "in");
  fs::create_directory_symlink(root_ / "outside", root_ / "c" / "OUT");
  fs::create_symlink(root_ / "outside" / "KEEP.TXT", root_ / "c" / "KEEP.LNK");
  // The target does not exist yet. A plain creating open on the host would follow the link and
  // make NEW.TXT outside the drive, which the last checks rule out.
  fs::create_symlink(root_ / "outside" / "NEW.TXT", root_ / "c" / "NEW.LNK");
  fs::create_directory_symlink(root_ / "c" / "IN", root_ / "c" / "INLINK");
  // Links found by a name that differs in case, or by their DOS alias.
  fs::create_directory_symlink(root_ / "outside", root_ / "c" / "away");
  fs::create_symlink(root_ / "outside" / "KEEP.TXT", root_ / "c" / "a long link name");
  // These two need a directory lookup to find the link, since the names given differ from the host
  // names. The check on where a link leads has to apply to the name found, not just to one that
  // matches exactly.
  EXPECT_EQ(disk_->Open("C:\\AWAY\\KEEP.TXT", OpenMode::kRead).Error, ENOENT);
  EXPECT_EQ(disk_->Open("C:\\ALONGL~1", OpenMode::kRead).Error, ENOENT);
  EXPECT_EQ(disk_->Open("C:\\OUT\\KEEP.TXT", OpenMode::kRead).Error, ENOENT);
  EXPECT_EQ(disk_->Open("C:\\KEEP.LNK", OpenMode::kRead).Error, ENOENT);
  EXPECT_EQ(disk_->Create("C:\\OUT\\MADE.TXT").Error, ENOENT);
  EXPECT_EQ(disk_->Create("C:\\NEW.LNK").Error, ENOENT);  // through a link to nowhere
  EXPECT_EQ(disk_->Delete("C:\\OUT\\KEEP.TXT"), ENOENT);
  EXPECT_EQ(disk_->MakeDirectory("C:\\OUT\\DIR"), ENOENT);
  EXPECT_EQ(disk_->Resolve("C:\\OUT"), std::nullopt);
  EXPECT_EQ(Listing("C:\\OUT\\*.*", attribute::kAll), "");
  EXPECT_EQ(Listing("C:\\*.*", attribute::kAll), "IN:10 INLINK:10");  // the links out are not listed
  EXPECT_EQ(Read("outside/KEEP.TXT"), "keep");
  EXPECT_FALSE(fs::exists(root_ / "outside" / "MADE.TXT"));
  EXPECT_FALSE(fs::exists(root_ / "outside" / "NEW.TXT"));
  EXPECT_TRUE(disk_->Open("C:\\INLINK\\FILE.TXT", OpenMode::kRead).File);
}

TEST_F(PosixDiskTest, ReplaceKeepsPermissionsAndRefusesReadOnly) {
  Write("c/text", "old");
  chmod(Host("c/text").c_str(), 0640);
  Write("c/new", "new");
  // The new content must arrive with the 0640 of the old file, not with the mode that c/new was
  // created with.
  EXPECT_EQ(disk_->Replace(DiskPath::Host(Host("c/new")), DiskPath::Host(Host("c/text"))), 0);
  EXPECT_EQ(Read("c/text"), "new");
  EXPECT_FALSE(fs::exists(Host("c/new")));
  struct stat st {};
  stat(Host("c/text").c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  Write("c/new", "newer");
  MakeReadOnly("c/text");
  EXPECT_EQ(disk_->Replace(DiskPath::Host(Host("c/new")), DiskPath::Host(Host("c/text"))), EACCES);
  EXPECT_EQ(Read("c/text"), "new");
}

// The mode, owner and link of a file, as "mode uid:gid" (or "link" for a symbolic link).
std::string Looks(const std::string& host) {
  // lstat looks at the link itself, where stat would report the file it leads to and hide that the
  // name is still a link.
  struct stat st {};
  if (lstat(host.c_str(), &st) != 0) return "missing";
  if (S_ISLNK(st.st_mode)) return "link";
  char text[64];
  std::snprintf(text, sizeof text, "%04o %u:%u", st.st_mode & 07777, st.st_uid, st.st_gid);
  return text;
}

TEST_F(PosixDiskTest, ReplacementHasTheOldModeAndOwnerBeforeItsFirstByte) {
  // Under umask 022 a file asked for with 0660 would come out as 0640, so matching modes prove
  // that the disk sets the mode explicitly. The umask belongs to the whole process and is put back
  // before any check can leave the test.
  const mode_t before = umask(022);
  Write("c/text", "old");
  chmod(Host("c/text").c_str(), 0660);  // group-writable: more than the umask lets a new file have
  const bool root = geteuid() == 0;
  // Only root may give a file to another owner, so other users can check just the mode and their
  // own ids.
  if (root) {
    ASSERT_EQ(chown(Host("c/text").c_str(), 4321, 4322), 0);
  }
  ReplacementResult made = disk_->BeginReplacement(DiskPath::Host(Host("c/text")), "KOLUTEMP.@@@");
  umask(before);
  ASSERT_TRUE(made.File) << made.Error;
  EXPECT_EQ(made.Name, DiskPath::Host(Host("c/KOLUTEMP.@@@")));
  EXPECT_EQ(Looks(Host("c/KOLUTEMP.@@@")), Looks(Host("c/text")));
  if (root) {
    EXPECT_EQ(Looks(Host("c/KOLUTEMP.@@@")), "0660 4321:4322");
  }

  ASSERT_EQ(made.File->File().Write("new", 3).Count, 3);
  EXPECT_EQ(made.File->Complete(), 0);
  EXPECT_EQ(made.File->Place(true), 0);
  EXPECT_EQ(Read("c/text"), "new");
  EXPECT_FALSE(fs::exists(Host("c/KOLUTEMP.@@@")));
}

// A link planted under the new file's name is removed, never written through; a target that
// is a link has the file it leads to replaced, and stays a link.
TEST_F(PosixDiskTest, ReplacementNeverWritesThroughALinkAndReplacesWhatALinkLeadsTo) {
  Write("c/victim", "precious");
  fs::create_symlink("victim", Host("c/KOLUTEMP.@@@"));
  fs::create_directories(Host("c/real"));
  Write("c/real/CONFIG.SYS", "old");
  chmod(Host("c/real/CONFIG.SYS").c_str(), 0600);
  fs::create_symlink("real/CONFIG.SYS", Host("c/config"));
  fs::create_symlink("config", Host("c/config2"));  // a link to a link

  // config2 leads to config, which leads to real/CONFIG.SYS, so the new file is made in c/real,
  // beside the file it will replace. The planted link of the same name in c is not touched by this
  // round.
  ReplacementResult made = disk_->BeginReplacement(DiskPath::Host(Host("c/config2")), "KOLUTEMP.@@@");
  ASSERT_TRUE(made.File) << made.Error;
  EXPECT_EQ(made.Name, DiskPath::Host(Host("c/real/KOLUTEMP.@@@")));
  made.File->File().Write("new", 3);
  ASSERT_EQ(made.File->Complete(), 0);
  ASSERT_EQ(made.File->Place(true), 0);
  EXPECT_EQ(Read("c/real/CONFIG.SYS"), "new");
  EXPECT_EQ(Looks(Host("c/real/CONFIG.SYS")).substr(0, 4), "0600");
  EXPECT_EQ(Looks(Host("c/config")), "link");
  EXPECT_EQ(Looks(Host("c/config2")), "link");
  EXPECT_EQ(Read("c/victim"), "precious");
  EXPECT_EQ(Looks(Host("c/KOLUTEMP.@@@")), "link");  // in another folder: left alone

  made = disk_->BeginReplacement(DiskPath::Host(Host("c/victim")), "KOLUTEMP.@@@");
  ASSERT_TRUE(made.File) << made.Error;
  EXPECT_EQ(Looks(Host("c/KOLUTEMP.@@@")).substr(0, 4), "0644");  // the link made way for a file
  EXPECT_EQ(Read("c/victim"), "precious");
}

TEST_F(PosixDiskTest, ReplacementRefusalsAndRemoval) {
  Write("c/ro", "ro");
  MakeReadOnly("c/ro");
  Write("c/text", "old");
  Write("c/stale.tmp", "stale");
  fs::create_directories(Host("c/dir"));
  struct Row {
    std::string target, temp;
    int error;
    bool atTarget;
  };
  // AtTarget tells which name to blame: true when the target itself is refused or its drive is
  // unmapped, false when the new file's name is unusable or the folder does not exist.
  const Row rows[] = {
      {"C:\\RO", "", EACCES, true},        {"C:\\DIR", "", EACCES, true},
      {"C:\\TEXT", "text", EACCES, false},  // the new file's name is the target's own
      {"C:\\TEXT", "dir", EACCES, false},  {"C:\\TEXT", "ro", EACCES, false},
      {"C:\\NODIR\\X", "", ENOENT, false}, {"B:\\X", "", ENOENT, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.target + " " + row.temp);
    ReplacementResult made = disk_->BeginReplacement(row.target, row.temp);
    EXPECT_FALSE(made.File);
    EXPECT_EQ(made.Error, row.error);
    EXPECT_EQ(made.AtTarget, row.atTarget);
  }
  EXPECT_EQ(Read("c/text"), "old");

  // Not placed: gone again, the old file kept; an existing file of the name was replaced.
  {
    // The block ends without Complete or Place, so the destructor has to remove the half-written
    // file. The earlier stale.tmp does not come back, as the listing below shows.
    ReplacementResult made = disk_->BeginReplacement("C:\\TEXT", "stale.tmp");
    ASSERT_TRUE(made.File);
    made.File->File().Write("half", 4);
  }
  // A fresh name of the disk's own is hidden from listings.
  {
    ReplacementResult made = disk_->BeginReplacement("C:\\NEW.TXT", "");
    ASSERT_TRUE(made.File);
    EXPECT_EQ(Listing("C:\\*.*", 0), "RO:21 TEXT:20");
  }
  EXPECT_EQ(Listing("C:\\*.*", attribute::kAll), "DIR:10 RO:21 TEXT:20");
  EXPECT_EQ(Read("c/text"), "old");
}

// A file for a new name has no name until it is placed (where the host makes unnamed files); a
// name made meanwhile is replaced as an existing file is, its mode kept and a read-only one
// refused, and nothing is left beside it.
TEST_F(PosixDiskTest, NewFileTakesItsNameOnlyWhenPlaced) {
  // Reads the folder directly from the host, so hidden leftovers show up too; the set gives a
  // fixed order, which directory_iterator does not promise.
  auto names = [&] {
    std::set<std::string> seen;
    for (const fs::directory_entry& entry : fs::directory_iterator(Host("c"))) seen.insert(entry.path().filename());
    std::string out;
    for (const std::string& name : seen) out += name + " ";
    return out;
  };
  // Not every file system supports O_TMPFILE. Where this probe fails, the check that the folder
  // stays empty during writing is skipped.
  const int probe = open(Host("c").c_str(), O_TMPFILE | O_RDWR, 0600);
  const bool unnamed = probe >= 0;
  if (unnamed) close(probe);
  struct Row {
    const char* meanwhile;  // made under the name while the new file is written
    mode_t mode;
    int placed;
    std::string content, looks;
  };
  // With no file in the way, 0666 less umask 022 gives 0644. A file made meanwhile passes on its
  // 0640, while one with 0440 makes Place fail and keeps its own content.
  const Row rows[] = {
      {nullptr, 0, 0, "new", "0644"},
      {"other", 0640, 0, "new", "0640"},
      {"other", 0440, EACCES, "other", "0440"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.meanwhile ? "made meanwhile" : "none");
    fs::remove_all(Host("c"));
    fs::create_directories(Host("c"));
    const mode_t before = umask(022);
    ReplacementResult made = disk_->BeginReplacement("C:\\NEW.TXT", "");
    umask(before);
    ASSERT_TRUE(made.File) << made.Error;
    ASSERT_EQ(made.File->File().Write("new", 3).Count, 3);
    if (unnamed) {
      EXPECT_EQ(names(), "");
    }
    if (row.meanwhile) {
      Write("c/NEW.TXT", row.meanwhile);
      chmod(Host("c/NEW.TXT").c_str(), row.mode);
    }
    ASSERT_EQ(made.File->Complete(), 0);
    EXPECT_EQ(made.File->Place(false), row.placed);
    // Destroying the object comes before the checks, because after a refused Place the new file
    // may only be cleaned up here.
    made.File.reset();
    EXPECT_EQ(Read("c/NEW.TXT"), row.content);
    EXPECT_EQ(Looks(Host("c/NEW.TXT")).substr(0, 4), row.looks);
    EXPECT_EQ(names(), "NEW.TXT ");
  }
  {
    ReplacementResult made = disk_->BeginReplacement("C:\\GONE.TXT", "");
    ASSERT_TRUE(made.File);
    made.File->File().Write("half", 4);
  }
  EXPECT_EQ(names(), "NEW.TXT ");
}

// A disk that offers only the plain services gets replacements made of Create, Replace and Delete.
class PlainDisk : public PosixDisk {
 public:
  using PosixDisk::PosixDisk;
  ReplacementResult BeginReplacement(const DiskPath& target, std::string_view tempName) override {
    // The base's way on purpose: a disk that makes replacements by name, as an image does.
    return Disk::BeginReplacement(target, tempName);  // NOLINT(bugprone-parent-virtual-call)
  }
};

TEST_F(PosixDiskTest, PlainReplacementPutsTheFileInPlaceOrRemovesIt) {
  DriveFolders drives;
  drives['C' - 'A'] = Host("c");
  PlainDisk plain(drives);
  Write("c/TEXT", "old");
  Write("c/RO", "ro");
  MakeReadOnly("c/RO");
  EXPECT_EQ(plain.BeginReplacement("C:\\RO", "").Error, EACCES);
  EXPECT_EQ(plain.BeginReplacement("C:\\TEXT", "TEXT").Error, EACCES);
  {
    ReplacementResult made = plain.BeginReplacement("C:\\TEXT", "");
    ASSERT_TRUE(made.File);
    // With no name given, the generic version uses a fixed, visible one in the target's folder,
    // unlike PosixDisk's hidden name.
    EXPECT_EQ(made.Name, DiskPath("C:\\KOLUNEW.@@@"));
    made.File->File().Write("half", 4);
  }
  EXPECT_EQ(Listing("C:\\*.*", attribute::kAll), "RO:21 TEXT:20");
  ReplacementResult made = plain.BeginReplacement("C:\\TEXT", "");
  made.File->File().Write("new", 3);
  ASSERT_EQ(made.File->Complete(), 0);
  ASSERT_EQ(made.File->Place(true), 0);
  EXPECT_EQ(Read("c/TEXT"), "new");
  EXPECT_EQ(Listing("C:\\*.*", attribute::kAll), "RO:21 TEXT:20");
}

TEST_F(PosixDiskTest, SameFileSeesThroughCaseAndLinks) {
  Write("c/data.txt", "x");
  fs::create_hard_link(Host("c/data.txt"), Host("c/link.txt"));
  Write("c/other.txt", "x");
  OpenResult file = disk_->Open("C:\\DATA.TXT", OpenMode::kRead);
  ASSERT_TRUE(file.File);
  EXPECT_TRUE(disk_->SameFile(*file.File, "c:\\Data.Txt"));
  // A hard link is a second name for one file, so comparing paths would not be enough. OTHER.TXT
  // holds the same byte and must still count as a different file.
  EXPECT_TRUE(disk_->SameFile(*file.File, "C:\\LINK.TXT"));
  EXPECT_FALSE(disk_->SameFile(*file.File, "C:\\OTHER.TXT"));
  EXPECT_FALSE(disk_->SameFile(*file.File, "C:\\NONE.TXT"));
}

// A file-size limit stands for a full disk: writes and copies come up short, without an error.
TEST_F(PosixDiskTest, FullDiskIsAShortWriteNotAnError) {
  Write("a/big", std::string(100000, 'b'));
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // Going over the limit raises SIGXFSZ, which by default ends the process; ignored, it lets the
  // write return to the disk instead.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, so the old value can be restored without special rights. The
  // source file was written before this, as its 100000 bytes would not fit.
  small.rlim_cur = 40000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

  OpenResult from = disk_->Open("A:\\BIG", OpenMode::kReadWrite);
  OpenResult to = disk_->Create("C:\\BIG");
  CopyResult copied = from.File->CopyTo(*to.File);
  OpenResult more = disk_->Create("C:\\MORE");
  std::string bytes(50000, 'm');
  IoResult put = more.File->Write(bytes.data(), bytes.size());

  // Restored before the checks, since the limit holds for the whole process and would also cut off
  // a long test log written to a file.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(copied.Error, 0);
  EXPECT_EQ(copied.Count, 40000);
  EXPECT_EQ(put.Error, 0);
  EXPECT_EQ(put.Count, 40000);
  EXPECT_EQ(fs::file_size(Host("c/BIG")), 40000u);
}

// A destination that is no host file: the copy goes through a buffer by reads and writes, and
// stops at the first write that takes fewer bytes than were read.
class ShortDisk : public DosFile {
 public:
  explicit ShortDisk(size_t room) : room_(room) {}
  IoResult Read(char*, size_t) override { return {0, 0}; }
  IoResult ReadAt(int64_t, char*, size_t) override { return {0, 0}; }
  StampResult Stamp() override { return {}; }
  IoResult Write(const char* buffer, size_t size) override {
    ++writes_;
    // taken_ never grows past room_, so the subtraction cannot wrap around. Once the room is used
    // up, a write takes 0 bytes and still reports no error.
    size_t n = std::min(size, room_ - taken_.size());
    taken_.append(buffer, n);
    return {static_cast<int64_t>(n), 0};
  }
  IoResult Seek(int64_t, SeekFrom) override { return {0, 0}; }
  int Truncate() override { return 0; }
  CopyResult CopyTo(DosFile&) override { return {}; }
  int Sync() override { return 0; }
  int Close() override { return 0; }
  std::string taken_;
  int writes_ = 0;

 private:
  size_t room_;
};

TEST_F(PosixDiskTest, CopyByReadsAndWritesStopsAtAShortWrite) {
  std::string content;
  // The repeating alphabet makes a lost, repeated or misplaced block visible, unless it is shifted
  // by a multiple of 26 bytes.
  for (int i = 0; i < 3000000; ++i) content += static_cast<char>('a' + i % 26);
  Write("a/big", content);
  OpenResult from = disk_->Open("A:\\BIG", OpenMode::kRead);
  ASSERT_NE(from.File, nullptr);
  ShortDisk full(2500000);
  CopyResult copied = from.File->CopyTo(full);
  EXPECT_EQ(copied.Error, 0);
  EXPECT_EQ(copied.Count, 2500000);
  EXPECT_EQ(full.taken_, content.substr(0, 2500000));
  // With equal blocks, two must fit into 2500000 bytes and a third must not. Blocks of 1048576,
  // for instance, give two full writes, 2097152 bytes, and a third that takes only 402848.
  EXPECT_EQ(full.writes_, 3);  // the third write came up short: no fourth

  OpenResult again = disk_->Open("A:\\BIG", OpenMode::kRead);
  ASSERT_NE(again.File, nullptr);
  // There is more room than content here, so the copy has to end at the end of the file and report
  // its full length.
  ShortDisk roomy(10000000);
  EXPECT_EQ(again.File->CopyTo(roomy).Count, 3000000);
  EXPECT_EQ(roomy.taken_, content);
}

}  // namespace
}  // namespace kolu::host
