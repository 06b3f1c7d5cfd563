#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "host/command_runner.h"

extern char** environ;

namespace kolu::host {
namespace {

// While the child runs, Ctrl-C and Ctrl-\ are the child's: the installer waits on, as the
// command processor's caller did.
class IgnoreInterrupts {
 public:
  IgnoreInterrupts() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt_);
    sigaction(SIGQUIT, &ignore, &oldQuit_);
  }
  ~IgnoreInterrupts() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGQUIT, &oldQuit_, nullptr);
  }
  IgnoreInterrupts(const IgnoreInterrupts&) = delete;
  IgnoreInterrupts& operator=(const IgnoreInterrupts&) = delete;

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldQuit_ {};
};

}  // namespace

int ShellRunner::Run(const std::string& commandLine) {
  std::fflush(nullptr);
  if (suspend_) suspend_();
  int status = -1;
  {
    IgnoreInterrupts ignore;
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with every signal at its default and none blocked, whatever the
    // installer ignores (a file-size limit is a short write here, not a signal).
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD})
      sigaddset(&defaults, sig);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const char* argv[] = {shell_.c_str(), "-c", commandLine.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, shell_.c_str(), nullptr, &attr, const_cast<char* const*>(argv), environ) == 0) {
      int wstatus = 0;
      pid_t done;
      while ((done = waitpid(pid, &wstatus, 0)) < 0 && errno == EINTR) {
      }
      if (done == pid) status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }
    posix_spawnattr_destroy(&attr);
  }
  if (resume_) resume_();
  return status;
}

std::string ShellFromEnvironment() {
  const char* shell = std::getenv("KOLU_SHELL");
  return shell != nullptr && *shell != '\0' ? shell : "/bin/sh";
}

std::string ShellQuote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  out += "'";
  return out;
}

}  // namespace kolu::host
