#include "host/programs/process_runner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace kolu::host {
namespace {

TEST(ProcessRunner, RunsTheProgramWithItsWordsAndHandsTheTerminalOver) {
  std::string order;
  ProcessRunner runner{"", std::nullopt, {}};
  runner.SetTerminalHandOver([&] { order += "suspend "; }, [&] { order += "resume"; });
  // Each word arrives as one argument, untouched by any shell.
  EXPECT_EQ(runner.Run("sh", {"-c", "[ $# = 2 ] && [ \"$1\" = '$(x) `y`' ] && [ \"$2\" = 'a b' ] && exit 7", "sh",
                              "$(x) `y`", "a b"}),
            7);
  EXPECT_EQ(order, "suspend resume");
}

TEST(ProcessRunner, ChildStartsWithDefaultSignalsAndAMissingProgramIsNoStart) {
  auto old = std::signal(SIGXFSZ, SIG_IGN);
  ProcessRunner runner{"", std::nullopt, {}};
  // The child's own file-size signal is at its default, whatever the installer ignores.
  EXPECT_EQ(runner.Run("/bin/sh",
                       {"-c", "m=$(awk '/^SigIgn/ { print $2 }' /proc/self/status); [ $((0x$m & 0x1000000)) = 0 ]"}),
            0);
  std::signal(SIGXFSZ, old);
  EXPECT_EQ(runner.Run("/no/such/program", {}), -1);
}

TEST(FindExecutable, TakesPathsAsTheyStandAndLooksNamesUpOnPath) {
  EXPECT_EQ(FindExecutable("/bin/sh", kDefaultSearchPath), "/bin/sh");
  EXPECT_NE(FindExecutable("sh", kDefaultSearchPath), "");
  EXPECT_EQ(FindExecutable("/etc/passwd", kDefaultSearchPath), "");  // not executable
  EXPECT_EQ(FindExecutable("/bin", kDefaultSearchPath), "");         // a folder
  EXPECT_EQ(FindExecutable("no-such-program-here", kDefaultSearchPath), "");
}

}  // namespace
}  // namespace kolu::host
