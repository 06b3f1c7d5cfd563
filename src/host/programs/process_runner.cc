#include "host/programs/process_runner.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "host/signals/ending_signals.h"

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

ProcessRunner::ProcessRunner(std::string shell, std::optional<std::string> searchPath,
                             std::vector<std::string> environment, bool allowsPrograms)
    : shell_(std::move(shell)),
      allowsPrograms_(allowsPrograms),
      searchPath_(searchPath ? std::move(*searchPath) : std::string(kDefaultSearchPath)),
      environment_(std::move(environment)) {}

int ProcessRunner::Run(const std::string& program, const std::vector<std::string>& arguments) {
  // A program that is no executable file cannot start: said before the terminal is handed over,
  // as posix_spawn does not always tell an exec that failed from a child that ended with 127.
  const std::string path = FindExecutable(program, searchPath_);
  if (path.empty()) return -1;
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
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment_) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, &attr, argv.data(), envp.data()) == 0) {
      int wstatus = 0;
      pid_t done;
      bool passedOn = false;
      while ((done = waitpid(pid, &wstatus, 0)) < 0 && errno == EINTR) {
        // SIGTERM or SIGHUP asks the installation to end: the program it runs ends with it, so
        // that the installer can end and say what it did.
        const int ending = PendingEndingSignal();
        if (!passedOn && (ending == SIGTERM || ending == SIGHUP)) {
          kill(pid, ending);
          passedOn = true;
        }
      }
      if (done == pid) status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }
    posix_spawnattr_destroy(&attr);
  }
  if (resume_) resume_();
  return status;
}

std::string FindExecutable(const std::string& program, std::string_view searchPath) {
  auto runnable = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
  };
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos) return runnable(program) ? program : std::string();
  std::string_view rest = searchPath;
  for (;;) {
    size_t colon = rest.find(':');
    std::string folder(rest.substr(0, colon));
    std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + program;
    if (runnable(candidate)) return candidate;
    if (colon == std::string_view::npos) return {};
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace kolu::host
