#include "host/signals/ending_signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace kolu::host {
namespace {

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A child registers a file, then is sent a signal; the parent sees how it ended and what is left.
TEST(EndingSignalsTest, ASignalRemovesTheRegisteredFilesUnlessItWasIgnoredAtStart) {
  struct Row {
    int signal;
    bool ignoredAtStart;
    bool released;  // the file was in place before the signal came
    bool removed;
  };
  const Row rows[] = {
      {SIGTERM, false, false, true}, {SIGINT, false, false, true}, {SIGHUP, false, false, true},
      {SIGSEGV, false, false, true}, {SIGHUP, true, false, false},  // nohup: the run goes on, its file with it
      {SIGTERM, false, true, false}, {0, false, false, true},       // exit() while the file is being written
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "signal " << row.signal << (row.ignoredAtStart ? " ignored" : ""));
    char pattern[] = "/tmp/kolu-signal-XXXXXX";
    int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    close(fd);
    const std::string path = pattern;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (row.ignoredAtStart) signal(row.signal, SIG_IGN);
      {
        RemovedAtSignal other("/tmp/kolu-signal-no-such-file");
        RemovedAtSignal watched(path);
        if (row.signal == 0) std::exit(0);
        if (!row.released) raise(row.signal);
      }
      raise(row.signal);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (row.ignoredAtStart || row.signal == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal);
    }
    EXPECT_EQ(Exists(path), !row.removed);
    unlink(path.c_str());
  }
}

}  // namespace
}  // namespace kolu::host
