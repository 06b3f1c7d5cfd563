/*
 * Checks the CD-ROM drive against disc images that the make-cd script builds while the tests run.
 * MakeDisc writes a small tree under the test's root folder and has the script turn it into an
 * image, which CdDisk::Open then opens. Names lists a folder through the DOS search calls and Get
 * reads a file, so both are compared with what went into the tree. Further tests cover refused
 * changes, damaged images, Rock Ridge discs and the forming of DOS names.
 */
#include "host/image/cd_disk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "host/image/image_test_support.h"

namespace kolu::host::image {
namespace {

class CdDiskTest : public ImageTest {
 protected:
  // A disc of a small tree: README.TXT, NOEXT (stored "NOEXT.;1"), SUB\DEEP\FILE.DAT and a
  // Shift-JIS name (ソ.TXT, 83h 5Ch) written into the disc in place of genisoimage's "__".
  std::string MakeDisc(const std::string& kind, const std::string& name) {
    const fs::path tree = root_ / ("tree-" + kind);
    fs::create_directories(tree / "SUB" / "DEEP");
    std::ofstream(tree / "README.TXT") << "hello";
    std::ofstream(tree / "NOEXT") << "no extension";
    // 5000 bytes fill two sectors of 2048 and 904 bytes of a third, so reading the file back has
    // to cross sectors and stop inside the last one.
    std::ofstream(tree / "SUB" / "DEEP" / "FILE.DAT") << std::string(5000, 'd');
    // This is the file whose name --name replaces: both names are eight bytes long, so the new one
    // fits exactly where the old one stood.
    std::ofstream(tree / "SO.TXT") << "so";
    std::string out = (root_ / name).string();
    const std::string command = std::string(KOLU_SOURCE_DIR) + "/tests/image/make-cd " + tree.string() + " " + out +
                                " " + kind + " --name 534F2E5458543B31=835C2E5458543B31";
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a function returning
    // a string does not allow.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
  }
  static std::string Names(Disk& disk, const std::string& pattern) {
    std::string out;
    DosSearch search;
    // FindFirst starts the search and FindNext goes on from the state kept in it. The names are
    // turned into UTF-8 to compare with the literals of this source.
    for (bool more = disk.FindFirst(DiskPath(pattern), attribute::kAll, search); more; more = FindNext(search))
      out += (out.empty() ? "" : " ") + SjisToUtf8(search.Found.Name);
    return out;
  }
};

TEST_F(CdDiskTest, ReadsEveryKindOfImage) {
  const std::pair<const char*, const char*> kinds[] = {
      {"iso", "DISC.ISO"}, {"mode1-2048", "A.CUE"}, {"mode1-2352", "B.CUE"}, {"mode2-2352", "C.CUE"}};
  for (const auto& [kind, name] : kinds) {
    SCOPED_TRACE(kind);
    std::string error;
    std::unique_ptr<CdDisk> disc = CdDisk::Open(MakeDisc(kind, name), error);
    ASSERT_NE(disc, nullptr) << error;
    // The Shift-JIS name begins with the byte 83h and so sorts after SUB. The root shows no "."
    // and "..", while a subfolder does.
    EXPECT_EQ(Names(*disc, "D:\\*.*"), "NOEXT README.TXT SUB ソ.TXT");
    EXPECT_EQ(Names(*disc, "D:\\SUB\\DEEP\\*.*"), ". .. FILE.DAT");
    EXPECT_EQ(Get(*disc, "D:\\readme.txt"), "hello");
    EXPECT_EQ(Get(*disc, "D:\\NOEXT"), "no extension");
    EXPECT_EQ(Get(*disc, "D:\\SUB\\DEEP\\FILE.DAT"), std::string(5000, 'd'));
    // The second byte of this character is 5Ch, the code of the backslash, so the file is found
    // only if that byte is not taken for a path separator.
    EXPECT_EQ(Get(*disc, "D:\\" + Utf8ToSjis("ソ.TXT")), "so");
  }
}

TEST_F(CdDiskTest, EveryChangeIsRefusedAsOnAWriteProtectedDisk) {
  std::string error;
  std::unique_ptr<CdDisk> disc = CdDisk::Open(MakeDisc("iso", "DISC.ISO"), error);
  ASSERT_NE(disc, nullptr) << error;
  EXPECT_EQ(disc->Create(DiskPath("D:\\NEW.TXT")).Error, EROFS);
  // A missing folder is reported before the write protection is.
  EXPECT_EQ(disc->Create(DiskPath("D:\\NOWHERE\\NEW.TXT")).Error, ENOENT);
  EXPECT_EQ(disc->Delete(DiskPath("D:\\README.TXT")), EROFS);
  EXPECT_EQ(disc->MakeDirectory(DiskPath("D:\\NEW")), EROFS);
  EXPECT_EQ(disc->RemoveDirectory(DiskPath("D:\\SUB")), EROFS);
  // Opening for writing succeeds; it is the write that fails.
  OpenResult opened = disc->Open(DiskPath("D:\\README.TXT"), OpenMode::kReadWrite);
  ASSERT_NE(opened.File, nullptr);
  EXPECT_EQ(opened.File->Write("x", 1).Error, EROFS);
  EXPECT_EQ(disc->Open(DiskPath("D:\\SUB"), OpenMode::kRead).Error, EACCES);
  EXPECT_EQ(disc->Open(DiskPath("D:\\MISSING.TXT"), OpenMode::kRead).Error, ENOENT);
  DosSearch search;
  // A search that asks for no attributes still finds the file, although it is marked read-only.
  ASSERT_TRUE(disc->FindFirst(DiskPath("D:\\README.TXT"), 0, search));
  EXPECT_EQ(search.Found.Attribute, attribute::kReadOnly);
}

TEST_F(CdDiskTest, AMalformedImageIsRefusedInOneLine) {
  const std::string disc = MakeDisc("iso", "DISC.ISO");
  struct Row {
    const char* Name;
    std::function<void(std::string&)> Damage;
    const char* Why;
  };
  // Cutting to 17 sectors keeps sectors 0 to 16, so the volume descriptor survives but claims more
  // than the file holds. The second row spoils the first letter of "CD001", which follows the type
  // byte of sector 16.
  const Row rows[] = {
      {"CUT.ISO", [](std::string& bytes) { bytes.resize(17 * 2048); }, "the volume claims"},
      {"NOPVD.ISO", [](std::string& bytes) { bytes[16 * 2048 + 1] = 'X'; }, "holds no ISO 9660 filesystem"},
      {"EMPTY.ISO", [](std::string& bytes) { bytes.clear(); }, "holds no ISO 9660 filesystem"},
  };
  std::ifstream in(disc, std::ios::binary);
  // The extra parentheses keep this from being parsed as the declaration of a function.
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    // Each row damages a fresh copy, so the damage of one row does not reach the next.
    std::string bytes = whole;
    row.Damage(bytes);
    const std::string path = (root_ / row.Name).string();
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // Open reads it.
    std::ofstream(path, std::ios::binary) << bytes;
    std::string error;
    EXPECT_EQ(CdDisk::Open(path, error), nullptr);
    EXPECT_NE(error.find(row.Why), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

// A disc with Rock Ridge names shows the primary ones, as DOS's CD-ROM extension did.
TEST_F(CdDiskTest, RockRidgeNamesGiveWayToThePrimaryOnes) {
  const fs::path tree = root_ / "rock";
  fs::create_directories(tree / "sub-dir");
  std::ofstream(tree / "sub-dir" / "my-file.txt") << "mine";
  const std::string out = (root_ / "ROCK.ISO").string();
  const std::string command =
      std::string(KOLU_SOURCE_DIR) + "/tests/image/make-cd " + tree.string() + " " + out + " iso --rock-ridge";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::string error;
  std::unique_ptr<CdDisk> disc = CdDisk::Open(out, error);
  ASSERT_NE(disc, nullptr) << error;
  EXPECT_EQ(Names(*disc, "D:\\*.*"), "SUB_DIR");
  EXPECT_EQ(Get(*disc, "D:\\SUB_DIR\\MY_FILE.TXT"), "mine");
}

TEST(CdDosName, AsTheCdRomExtensionShowsThem) {
  const std::pair<const char*, const char*> rows[] = {
      {"README.TXT;1", "README.TXT"},
      {"NOEXT.;1", "NOEXT"},
      {"SUB", "SUB"},
      {"readme.txt;1", "README.TXT"},
      {"LONGNAME.TEXT;1", "LONGNAME.TEX"},
      {"A\x1b[2J.TXT;1", ""},  // a control byte: no DOS name, never shown
      {";1", ""},
  };
  for (const auto& [disc, dos] : rows) EXPECT_EQ(CdDosName(disc), dos) << disc;
}

}  // namespace
}  // namespace kolu::host::image
