#include "host/disk/confine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace kolu::host {
namespace {

namespace fs = std::filesystem;

TEST(Confine, LinksThatLeadOutOfTheFolderAreOutside) {
  const fs::path root = fs::temp_directory_path() / ("kolu-confine-" + std::to_string(getpid()));
  fs::create_directories(root / "drive" / "sub");
  fs::create_directories(root / "outside");
  fs::create_directory_symlink(root / "outside", root / "drive" / "out");
  fs::create_directory_symlink(root / "drive" / "sub", root / "drive" / "in");
  fs::create_symlink(root / "outside" / "new.txt", root / "drive" / "dangling");
  fs::create_symlink("/", root / "drive" / "slash");
  const std::string drive = RealFolder((root / "drive").string());
  const struct {
    fs::path Path;
    bool Inside;
  } rows[] = {
      {root / "drive", true},
      {root / "drive" / "sub", true},
      {root / "drive" / "new.txt", true},  // to be made: its folder is inside
      {root / "drive" / "missing" / "deeper", true},
      {root / "drive" / "in" / "x", true},  // a link that stays inside
      {root / "drive" / "out", false},
      {root / "drive" / "out" / "new.txt", false},  // made through a link that leads out
      {root / "drive" / "dangling", false},         // creating through it would write outside
      {root / "drive" / "slash" / "etc", false},
      {root / "drive" / "sub" / ".." / ".." / "outside", false},
      {root / "drivex", false},  // a name that only begins like the folder
  };
  for (const auto& row : rows) EXPECT_EQ(LeadsInside(row.Path.string(), drive), row.Inside) << row.Path;
  EXPECT_FALSE(LeadsInside((root / "drive").string(), ""));
  fs::remove_all(root);
}

}  // namespace
}  // namespace kolu::host
