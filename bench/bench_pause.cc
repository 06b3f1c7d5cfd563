// The cost of waiting: CPU time over wall time while PAUSE(300) runs and while PAUSE(0) waits
// for a key on a quiet terminal (target at most 0.01 each), and the real length of PAUSE(100)
// (target 1.00 to 1.02 seconds). The terminal is a pipe that stays open and quiet.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "host/clock_source.h"
#include "host/keys/terminal_keys.h"
#include "run/run_state.h"
#include "statements/statements.h"
#include "test/test_support.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Measured {
  double Wall;
  double Cpu;
};

// Runs one PAUSE statement on the real clock, reading keys from `fd`.
Measured Pause(int fd, const char* line) {
  kolu::host::RealClock clock;
  kolu::host::TerminalKeySource keys(fd, clock);
  kolu::HostServices services;
  services.Keys = &keys;
  services.Clock = &clock;
  const std::unique_ptr<kolu::RunState> state = kolu::test::NewRunState(services);
  double wall = WallSeconds();
  double cpu = CpuSeconds();
  kolu::statements::PauseStatement(*state, kolu::CountedString(line));
  return Measured{WallSeconds() - wall, CpuSeconds() - cpu};
}

}  // namespace

int main() {
  int quiet[2];
  int typed[2];
  if (pipe(quiet) != 0 || pipe(typed) != 0) return 1;

  Measured timed = Pause(quiet[0], "PAUSE(300)");
  std::printf("pause_300_cpu_per_wall %.4f (target <= 0.01)\n", timed.Cpu / timed.Wall);

  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    if (write(typed[1], "x", 1) != 1) std::perror("write");
  });
  Measured keyWait = Pause(typed[0], "PAUSE(0)");
  typist.join();
  std::printf("key_wait_cpu_per_wall %.4f (target <= 0.01)\n", keyWait.Cpu / keyWait.Wall);

  double longest = 0;
  for (int run = 0; run < 3; ++run) longest = std::max(longest, Pause(quiet[0], "PAUSE(100)").Wall);
  std::printf("pause_100_seconds %.4f (target 1.00 to 1.02)\n", longest);
  return 0;
}
