#include "run/program_end.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kolu::run {
namespace {

// Every number of the report, from the host error that leads to it, for a host name that is
// not ASCII (shown as it stands) and a DOS path in Shift-JIS (shown in UTF-8).
TEST(IoErrorTest, EveryNumberNamesTheFileInUtf8) {
  const std::string hostName = "/tmp/インストール/設定.TXT";
  const host::DiskPath dosPath("A:\\\x90\xdd\x92\xe8.TXT");  // A:\設定.TXT
  const struct {
    int Err;
    bool Writing;
    int Number;
    const char* What;
  } rows[] = {
      {ENOENT, false, 2, "file not found"},      {ENOTDIR, false, 3, "path not found"},
      {EMFILE, false, 4, "too many open files"}, {EACCES, true, 5, "access denied"},
      {EIO, false, 100, "disk read error"},      {EIO, true, 101, "disk write error"},
      {ENOSPC, true, 102, "disk full"},          {EBADF, false, 103, "file not open"},
  };
  for (const auto& row : rows) {
    const std::string head = "kolu: I/O error " + std::to_string(row.Number) + " (" + row.What + "): ";
    try {
      IoError(IoErrorFromErrno(row.Err, row.Writing), host::DiskPath::Host(hostName));
      ADD_FAILURE() << "no end for " << row.Number;
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.ExitCode, row.Number);
      EXPECT_EQ(end.Report, head + hostName);
    }
    EXPECT_EQ(IoErrorReport(IoErrorFromErrno(row.Err, row.Writing), dosPath), head + "A:\\設定.TXT");
  }
}

}  // namespace
}  // namespace kolu::run
