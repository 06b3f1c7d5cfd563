// The scratch folder and helpers of the image drive tests: images made by mkfs.fat (through
// tests/image/make-image), and mtools and fsck.fat reading back what a drive wrote.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "host/image/image_disk.h"
#include "host/text/charset.h"

namespace kolu::host::image {

namespace fs = std::filesystem;

// The helpers build their paths from root_, so they work only after SetUp has run. A failed check
// inside a helper marks the test as failed, but the test body goes on.
class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique name over the Xs, so this has to be a writable array and not a
    // pointer to a literal. root_ keeps its own copy of the result.
    char pattern[] = "/tmp/kolu-image-XXXXXX";
    root_ = mkdtemp(pattern);
    // The temporary stream closes at the end of this statement, so the settings are in the file
    // before a Shell command names it in MTOOLSRC.
    std::ofstream(root_ / "mtoolsrc") << "mtools_skip_check=1\ndefault_codepage=932\n";
  }
  void TearDown() override { fs::remove_all(root_); }

  // Name and options enter the command unquoted: a space in `options` separates arguments, and
  // `name` must hold no space or shell character.
  std::string Make(const std::string& kind, const std::string& name, const std::string& options = "") {
    std::string path = (root_ / name).string();
    std::string command = std::string(KOLU_SOURCE_DIR) + "/tests/image/make-image " + kind + " " + path + " " + options;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
  }
  // The standard output of a shell command, with mtools reading names as code page 932.
  std::string Shell(const std::string& command, int* status = nullptr) {
    // In a pipeline `a | b` the shell gives the two variables to `a` alone and joins the standard
    // error of `b` alone, so an mtools command that needs them has to come first.
    std::string full = "MTOOLSRC=" + (root_ / "mtoolsrc").string() + " LANG=C.UTF-8 " + command + " 2>&1";
    FILE* pipe = popen(full.c_str(), "r");
    std::string out;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    int rc = pclose(pipe);
    // This is the wait status of pclose, not the bare exit code: on Linux an exit with 1 arrives
    // as 256. Zero still means success.
    if (status != nullptr) *status = rc;
    return out;
  }
  void ExpectClean(const std::string& image, uint64_t offset) {
    int status = 0;
    std::string out = Shell(
        std::string(KOLU_SOURCE_DIR) + "/tests/image/fsck-clean " + image + " " + std::to_string(offset), &status);
    EXPECT_EQ(status, 0) << out;
  }
  std::unique_ptr<ImageDisk> OpenImage(const std::string& spec) {
    std::string error;
    std::unique_ptr<ImageDisk> disk = ImageDisk::Open(spec, error);
    EXPECT_NE(disk, nullptr) << error;
    return disk;
  }
  // ASSERT_EQ returns from this function only, which is why it must be void; the calling test
  // continues.
  static void Put(Disk& disk, const std::string& path, const std::string& content) {
    OpenResult file = disk.Create(path);
    ASSERT_EQ(file.Error, 0) << path;
    EXPECT_EQ(file.File->Write(content.data(), content.size()).Count, static_cast<int64_t>(content.size()));
    EXPECT_EQ(file.File->Close(), 0);
  }
  static std::string Get(Disk& disk, const std::string& path) {
    OpenResult file = disk.Open(path, OpenMode::kRead);
    // A failed open comes back as text, so a test can expect "error 2" where it would otherwise
    // expect content.
    if (file.Error != 0) return "error " + std::to_string(file.Error);
    std::string content;
    char buffer[700];
    // A count of zero or below ends the loop, so a read error looks like an early end of the file
    // and shows up as shorter content.
    for (IoResult got; (got = file.File->Read(buffer, sizeof buffer)).Count > 0;) content.append(buffer, got.Count);
    return content;
  }
  // The entries a search delivers, as "NAME:attribute" in order.
  static std::string Listing(Disk& disk, const std::string& pattern, uint8_t attributes) {
    DosSearch search;
    std::string out;
    // `search` carries the position from FindFirst to each FindNext, so one object has to serve
    // the whole loop.
    for (bool found = disk.FindFirst(pattern, attributes, search); found; found = FindNext(search)) {
      char attr[8];
      std::snprintf(attr, sizeof attr, "%02X", search.Found.Attribute);
      // Attributes are two hexadecimal digits, and a blank goes before each entry but the first:
      // "A.TXT:20 B.TXT:10".
      out += (out.empty() ? "" : " ") + SjisToUtf8(search.Found.Name) + ":" + attr;
    }
    return out;
  }
  static std::string Sjis(const std::string& utf8) { return Utf8ToSjis(utf8); }

  fs::path root_;
};

}  // namespace kolu::host::image
