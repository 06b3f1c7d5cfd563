/*
 * Runs real commands through /bin/sh and judges them by exit code; the signal test also needs awk
 * and /proc.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "host/command_runner.h"

namespace kolu::host {
namespace {

TEST(ShellRunner, RunsOneCommandLineAndHandsTheTerminalOver) {
  std::string order;
  ShellRunner runner("/bin/sh");
  runner.SetTerminalHandOver([&] { order += "suspend "; }, [&] { order += "resume"; });
  EXPECT_EQ(runner.Run("test \"$(echo a b)\" = 'a b' && exit 7"), 7);
  EXPECT_EQ(order, "suspend resume");
}

TEST(ShellRunner, ChildStartsWithDefaultSignalsAndAMissingShellIsNoStart) {
  // An ignored signal stays ignored across exec, so the child would inherit this one if the runner
  // did not reset it.
  auto old = std::signal(SIGXFSZ, SIG_IGN);
  ShellRunner runner("/bin/sh");
  // The child's own file-size signal is at its default, whatever the installer ignores.
  EXPECT_EQ(runner.Run("m=$(awk '/^SigIgn/ { print $2 }' /proc/self/status); [ $((0x$m & 0x1000000)) = 0 ]"), 0);
  std::signal(SIGXFSZ, old);
  EXPECT_EQ(ShellRunner("/no/such/shell").Run("true"), -1);
}

TEST(ShellQuote, MakesOneWord) {
  ShellRunner runner("/bin/sh");
  const std::string texts[] = {"/tmp/my folder/a.sh", "it's", "$(x) `y` \\z", ""};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // The comparison alone would not notice extra words, so $# = 1 checks that the text, even an
    // empty one, stays a single argument.
    EXPECT_EQ(runner.Run("set -- " + ShellQuote(text) + "; [ $# = 1 ] && [ \"$1\" = " + ShellQuote(text) + " ]"), 0);
  }
}

}  // namespace
}  // namespace kolu::host
