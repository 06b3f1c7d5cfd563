/*
 * Checks how bytes written into a pipe come out of TerminalKeySource as key presses. Each test
 * types through the write end, then takes or waits for keys at the read end. The clock is real, so
 * the waits for a lone ESC and for a deadline pass in real time.
 */
#include "host/keys/terminal_keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace kolu::host {
namespace {

struct Pipe {
  Pipe() {
    // On failure both ends become -1, which SetUp turns into a failed test.
    if (pipe(fds) != 0) fds[0] = fds[1] = -1;
  }
  int fds[2];
};

// A terminal source reading the far end of a pipe, on the real clock.
class TerminalKeys : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(fds_[0], 0); }
  void TearDown() override {
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void HangUp() {
    close(fds_[1]);
    // Marks the end as closed, so that TearDown does not close it twice.
    fds_[1] = -1;
  }

  Pipe pipe_;
  // Members initialise in declaration order: the pipe must stand before the source that takes its
  // descriptor.
  int* fds_ = pipe_.fds;
  RealClock clock_;
  TerminalKeySource source_{fds_[0], clock_};
};

TEST_F(TerminalKeys, SequencesArriveAsOneKey) {
  Type("\x1b[6~a\x1b[A");
  EXPECT_EQ(source_.TakeKey(), KeyPress::TableKey(kRollUp));
  EXPECT_EQ(source_.TakeKey(), KeyPress::Text("a"));
  EXPECT_EQ(source_.TakeKey(), KeyPress::TableKey(kUpArrow));
  EXPECT_EQ(source_.TakeKey(), std::nullopt);
}

TEST_F(TerminalKeys, AnEscAloneIsTheEscKeyOnceItsTimeIsUp) {
  Type("\x1b");
  EXPECT_EQ(source_.TakeKey(), std::nullopt);  // the rest of a sequence may follow
  // The pending ESC bounds this otherwise endless wait to the escape timeout.
  EXPECT_EQ(source_.WaitForKey(kNoDeadline), KeyWait::kKeyArrived);
  EXPECT_EQ(source_.TakeKey(), KeyPress::Text("\x1b"));
}

TEST_F(TerminalKeys, ASequenceSplitAcrossReadsIsOneKey) {
  Type("\x1b[");
  EXPECT_EQ(source_.TakeKey(), std::nullopt);
  // Joins the two bytes still held undecoded.
  Type("B");
  EXPECT_EQ(source_.TakeKey(), KeyPress::TableKey(kDownArrow));
}

TEST_F(TerminalKeys, TheEndOfInputIsNoMoreKeys) {
  Type("x");
  // The x already in the pipe is still read before the end shows.
  HangUp();
  EXPECT_EQ(source_.WaitForKey(kNoDeadline), KeyWait::kKeyArrived);
  EXPECT_EQ(source_.TakeKey(), KeyPress::Text("x"));
  EXPECT_EQ(source_.WaitForKey(kNoDeadline), KeyWait::kNoMoreKeys);
  uint64_t deadline = clock_.NowMicros() + 20000;
  EXPECT_EQ(source_.WaitForKey(deadline), KeyWait::kDeadline);  // a timed wait still takes its time
  EXPECT_GE(clock_.NowMicros(), deadline);
  EXPECT_EQ(source_.EndReason(), KeyEnd::kInputEnded);
}

TEST_F(TerminalKeys, DiscardDropsTypedAheadKeys) {
  Type("abc");
  // This reads all three bytes, leaving b and c queued.
  EXPECT_EQ(source_.TakeKey(), KeyPress::Text("a"));
  source_.DiscardTypedAhead();
  EXPECT_EQ(source_.TakeKey(), std::nullopt);
}

}  // namespace
}  // namespace kolu::host
