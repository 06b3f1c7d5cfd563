#include "host/signals/ending_signals.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace kolu::host {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// The signals sent from outside; the others come from the program's own faults.
bool SentFromOutside(int signal) {
  return signal == SIGINT || signal == SIGTERM || signal == SIGHUP || signal == SIGQUIT;
}

// Signal handlers may only touch plain data: the names of the files to remove are kept here.
// A statement writes one file at a time; a few slots leave room to spare.
struct Slot {
  volatile sig_atomic_t InUse = 0;
  char Path[PATH_MAX] = {};
};
Slot slots[4];
std::atomic<void (*)()> terminalLeave{nullptr};
std::atomic<void (*)()> signalFlush{nullptr};

bool installed = false;

// DeferEndingSignals: the first SIGINT, SIGTERM or SIGHUP waits here for the run to end itself.
volatile sig_atomic_t deferring = 0;
volatile sig_atomic_t pending = 0;

bool Deferred(int signal) { return signal == SIGINT || signal == SIGTERM || signal == SIGHUP; }

struct sigaction HandlerAction();

void RemoveFiles() {
  for (Slot& slot : slots)
    if (slot.InUse) unlink(slot.Path);
}

void OnEndingSignal(int signal) {
  if (deferring && pending == 0 && Deferred(signal)) {
    // The run ends at its next line or key wait and says what it did; a second signal ends it
    // at once. SA_RESETHAND took the handler away: it comes back for that second one.
    pending = signal;
    const int savedErrno = errno;
    struct sigaction action = HandlerAction();
    sigaction(signal, &action, nullptr);
    errno = savedErrno;
    return;
  }
  if (void (*flush)() = signalFlush.load()) flush();
  RemoveFiles();
  if (void (*leave)() = terminalLeave.load()) leave();
  // The handler was reset to the default on entry: the signal now ends the program as usual.
  raise(signal);
}

struct sigaction HandlerAction() {
  struct sigaction action {};
  sigfillset(&action.sa_mask);
  action.sa_handler = OnEndingSignal;
  action.sa_flags = SA_RESETHAND;
  return action;
}

// The handlers stay from the first registration to the end of the run: with nothing registered
// they only give the terminal back (if it is taken) and let the signal end the program, which is
// what the signal would have done anyway. Installed once, they cost a file being written nothing.
void Install() {
  if (installed) return;
  installed = true;
  // exit() from anywhere runs no destructor: the files go all the same.
  std::atexit(RemoveFiles);
  struct sigaction action = HandlerAction();
  for (int signal : kEndingSignals) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    if (SentFromOutside(signal) && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace

void SetTerminalLeave(void (*leave)()) {
  terminalLeave.store(leave);
  if (leave != nullptr) Install();
}

void DeferEndingSignals() {
  deferring = 1;
  Install();
}

int PendingEndingSignal() { return pending; }

void SetSignalFlush(void (*flush)()) {
  signalFlush.store(flush);
  if (flush != nullptr) Install();
}

RemovedAtSignal::RemovedAtSignal(std::string_view hostPath) {
  if (hostPath.empty() || hostPath.size() >= PATH_MAX) return;
  for (int i = 0; i < static_cast<int>(std::size(slots)); ++i) {
    if (slots[i].InUse) continue;
    std::memcpy(slots[i].Path, hostPath.data(), hostPath.size());
    slots[i].Path[hostPath.size()] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slots[i].InUse = 1;
    slot_ = i;
    Install();
    return;
  }
}

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : kEndingSignals)
    if (SentFromOutside(signal)) sigaddset(&held, signal);
  sigprocmask(SIG_BLOCK, &held, &before_);
}

EndingSignalsHeld::~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

RemovedAtSignal::~RemovedAtSignal() {
  if (slot_ < 0) return;
  slots[slot_].InUse = 0;
}

}  // namespace kolu::host
