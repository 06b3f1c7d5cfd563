#include "engine/installations.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "host/disk/posix_disk.h"
#include "test/test_support.h"

namespace kolu::engine {
namespace {

// What reads as an installation script: the declaration sections and BEGIN as the passes read
// them, and nothing else before BEGIN.
TEST(ReadsAsScript, TheSectionsAndBeginBeforeAnythingElse) {
  const test::ScratchFolder scratch("kolu-reads-as-script");
  host::PosixDisk disk(test::ScratchDrives(scratch, "A"));
  const std::tuple<const char*, std::string, bool> rows[] = {
      {"begin alone", "BEGIN\r\n", true},
      {"lf line ends", "VAR\nS:STRING\nBEGIN\n", true},
      {"sections", "; setup\r\n\r\nVAR\r\nA,B:STRING\r\nN : WORD\r\nLABEL\r\nL1\r\nBEGIN\r\nPRINT(0,0,7,'x')\r\n",
       true},
      {"label first", "LABEL\r\nTOP\r\nVAR\r\nI:INT\r\nBEGIN\r\n", true},
      {"no begin", "VAR\r\nS:STRING\r\n", false},
      {"begin in lower case", "begin\r\n", false},
      {"begin indented", "  BEGIN\r\n", false},
      {"text first", "README for the game\r\nBEGIN\r\n", false},
      {"declaration without a type", "VAR\r\nSTRING\r\nBEGIN\r\n", false},
      {"a batch file", "@ECHO OFF\r\nINSTALL A:\\INSTALL.SCR\r\n", false},
      {"a NUL byte", std::string("VAR\r\nS:STRING\0\r\nBEGIN\r\n", 23), false},
      {"empty", "", false},
      // BEGIN past the head that is read: a data file that happens to hold it is no script.
      {"begin too far", "VAR\r\n" + std::string(kScriptHeadBytes, ';') + "\r\nBEGIN\r\n", false},
  };
  for (const auto& [name, text, want] : rows) {
    SCOPED_TRACE(name);
    scratch.Write("a/SETUP.SCR", text);
    EXPECT_EQ(ReadsAsScript(disk, "A:\\SETUP.SCR"), want);
  }
  EXPECT_FALSE(ReadsAsScript(disk, "A:\\NONE.SCR"));
  EXPECT_FALSE(ReadsAsScript(disk, "A:\\*.SCR"));
}

}  // namespace
}  // namespace kolu::engine
