#include "host/run_report.h"

#include <gtest/gtest.h>

namespace kolu::host {
namespace {

TEST(RunReport, NothingRecordedNothingWritten) {
  RunReport report;
  EXPECT_TRUE(report.Empty());
  EXPECT_EQ(report.Render("INSTALL.SCR"), "");
}

// The disks that went into a set drive are notes: shown, but no failure for a strict run.
TEST(RunReport, DiskChangesAreNotes) {
  RunReport report;
  report.Record(ReportKind::kDiskChanged, 0, "A: DISK2.FDI in for A:\\DATA2\\GAME.DAT (line 41)");
  EXPECT_FALSE(report.Empty());
  EXPECT_FALSE(report.HasFailures());
  EXPECT_EQ(report.Render("INSTALL.SCR"), "kolu: A: DISK2.FDI in for A:\\DATA2\\GAME.DAT (line 41)\n");
  report.Record(ReportKind::kCopySourceMissing, 42, "COPY: source A:\\X not found; nothing copied");
  EXPECT_TRUE(report.HasFailures());
}

// Records come out grouped by kind whatever their order; each kind shows its first ten and
// counts the rest; a drive is named once however often it was used.
TEST(RunReport, GroupedCappedAndEachDriveOnce) {
  RunReport report;
  report.Record(ReportKind::kKeysLeft, 0, "2 keys of the key script never read");
  for (uint32_t line = 1; line <= 13; ++line)
    report.Record(ReportKind::kCopySourceMissing, line, "COPY " + std::to_string(line));
  report.DriveNotMapped('d', 20);
  report.DriveNotMapped('D', 21);
  report.Record(ReportKind::kScriptError, 70000, "構文エラーです (syntax error)");
  EXPECT_EQ(report.Count(ReportKind::kCopySourceMissing), 13u);
  EXPECT_EQ(report.Count(ReportKind::kDriveNotMapped), 1u);
  std::string want = "INSTALL.SCR:70000: 構文エラーです (syntax error)\n";
  for (int line = 1; line <= 10; ++line)
    want += "INSTALL.SCR:" + std::to_string(line) + ": COPY " + std::to_string(line) + "\n";
  want += "INSTALL.SCR: and 3 more COPY sources not found\n";
  want +=
      "INSTALL.SCR:20: drive D: is used but not mapped; nothing on it was done (set KOLU_DRIVE_D or --drive D=DIR)\n";
  want += "kolu: 2 keys of the key script never read\n";
  EXPECT_EQ(report.Render("INSTALL.SCR"), want);
}

// The script error that ended the run heads the report, before the ones that did not, however
// many came before it; the count of those left out stays true.
TEST(RunReport, TheErrorThatEndedTheRunComesFirst) {
  for (uint32_t before : {2u, 12u}) {
    RunReport report;
    report.Record(ReportKind::kCopySourceMissing, 1, "COPY 1");
    for (uint32_t line = 10; line < 10 + before; ++line)
      report.Record(ReportKind::kScriptError, line, "THEN がありません (no THEN)");
    report.Record(ReportKind::kScriptError, 99, "構文エラーです (syntax error)");
    report.LastScriptErrorEndedTheRun();
    const std::string out = report.Render("S");
    EXPECT_EQ(out.substr(0, out.find('\n')), "S:99: 構文エラーです (syntax error)") << out;
    EXPECT_EQ(out.find("S:99:", 1), std::string::npos) << out;
    if (before == 12) EXPECT_NE(out.find("S: and 2 more script errors\n"), std::string::npos) << out;
    else EXPECT_EQ(out.find(" more script errors"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace kolu::host
