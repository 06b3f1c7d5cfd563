#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <tuple>

#include "commands/builtins.h"
#include "commands/command_line.h"
#include "host/disk/current_drive.h"
#include "host/disk/drive_map.h"
#include "host/disk/no_disk.h"
#include "host/image/image_test_support.h"
#include "test/test_support.h"

namespace kolu::commands {
namespace {

using host::image::ImageTest;

// One command over the drive map, as the command processor runs it: what the console shows
// (its empty lines left out).
std::string RunCommand(host::Disk& disk, Session& session, Builtin command, std::string_view tail) {
  test::CapturedConsole console;
  host::CurrentDrive current;
  Context context{disk, console, current, session};
  const Invocation call{"", tail, SplitCommandTail(tail), {}};
  command(context, call);
  return console.Text();
}

TEST(DateAndTime, ShowTheClockWithoutAsking) {
  host::NoDisk none;
  // Noon UTC, so that the date is the same in every time zone within twelve hours of it.
  const std::tuple<std::time_t, const char*> dates[] = {
      {1798977600, "現在の日付は 2027-01-03 (日) です"},  // a Sunday
      {951825600, "現在の日付は 2000-02-29 (火) です"},
      {1799323200, "現在の日付は 2027-01-07 (木) です"},
  };
  for (const auto& [when, want] : dates) {
    Session session;
    session.Now = [when = when] { return when; };
    EXPECT_EQ(RunCommand(none, session, DateCommand, ""), want);
  }
  Session session;
  const std::time_t when = 1798977600 + 5 * 60 + 7;
  session.Now = [when] { return when; };
  std::tm local{};
  localtime_r(&when, &local);
  char hour[8];
  std::snprintf(hour, sizeof hour, "%2d", local.tm_hour);
  EXPECT_EQ(RunCommand(none, session, TimeCommand, ""), std::string("現在の時刻は ") + hour + ":05:07.00 です");
}

// LABEL writes the root's volume entry (and the boot sector's label), which VOL and mtools read back; the image stays
// clean.
TEST_F(ImageTest, LabelAndVolKeepTheVolumeEntry) {
  const std::string image = Make("fdi", "LABEL.FDI");
  {
    auto disk = OpenImage(image);
    ASSERT_NE(disk, nullptr);
    host::NoDisk hostPaths;
    host::DriveMap drives(hostPaths);
    drives.Map(0, disk.get());
    Session session;
    EXPECT_EQ(RunCommand(drives, session, VolCommand, "A:"), " ドライブ A: のボリュームラベルはありません");
    EXPECT_EQ(RunCommand(drives, session, LabelCommand, "A:Disk one"), "");
    EXPECT_EQ(RunCommand(drives, session, VolCommand, "A:"), " ドライブ A: のボリュームラベルは DISK ONE です");
    EXPECT_EQ(RunCommand(drives, session, LabelCommand, "A:LONGER THAN ELEVEN"), "");
    EXPECT_EQ(RunCommand(drives, session, VolCommand, "A:"), " ドライブ A: のボリュームラベルは LONGER THAN です");
    // An image keeps every attribute ATTRIB sets.
    Put(*disk, "A:\\SETUP.EXE", "MZ");
    EXPECT_EQ(RunCommand(drives, session, AttribCommand, "+R +H -A A:\\SETUP.EXE"), "");
    EXPECT_EQ(RunCommand(drives, session, AttribCommand, "A:\\*.*"), "    HR     A:\\SETUP.EXE");
    EXPECT_EQ(RunCommand(drives, session, AttribCommand, "-H +S +A A:\\SETUP.EXE"), "");
    EXPECT_EQ(RunCommand(drives, session, AttribCommand, "A:\\SETUP.EXE"), "A  S R     A:\\SETUP.EXE");
    EXPECT_EQ(disk->Commit(), "");
  }
  EXPECT_NE(Shell("mlabel -s -i " + image + "@@4096 ::").find("LONGER THAN"), std::string::npos);
  ExpectClean(image, 4096);
}

}  // namespace
}  // namespace kolu::commands
