#include "host/ending_signals.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace kolu::host {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// The signals sent from outside; the others come from the program's own faults.
bool SentFromOutside(int signal) { return signal == SIGINT || signal == SIGTERM || signal == SIGHUP || signal == SIGQUIT; }

// Signal handlers may only touch plain data: the names of the files to remove are kept here.
// A statement writes one file at a time; a few slots leave room to spare.
struct Slot {
  volatile sig_atomic_t InUse = 0;
  char Path[PATH_MAX] = {};
};
Slot slots[4];
std::atomic<void (*)()> terminalLeave{nullptr};

int users = 0;
struct sigaction previous[std::size(kEndingSignals)];
bool caught[std::size(kEndingSignals)];

void RemoveFiles() {
  for (Slot& slot : slots)
    if (slot.InUse) unlink(slot.Path);
}

void OnEndingSignal(int signal) {
  RemoveFiles();
  if (void (*leave)() = terminalLeave.load()) leave();
  // The handler was reset to the default on entry: the signal now ends the program as usual.
  raise(signal);
}

void Install() {
  struct sigaction action {};
  sigfillset(&action.sa_mask);
  action.sa_handler = OnEndingSignal;
  action.sa_flags = SA_RESETHAND;
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
    sigaction(kEndingSignals[i], nullptr, &previous[i]);
    caught[i] = !(SentFromOutside(kEndingSignals[i]) && previous[i].sa_handler == SIG_IGN);
    if (caught[i]) sigaction(kEndingSignals[i], &action, nullptr);
  }
}

void Uninstall() {
  for (size_t i = 0; i < std::size(kEndingSignals); ++i)
    if (caught[i]) sigaction(kEndingSignals[i], &previous[i], nullptr);
}

void Join() {
  // exit() from anywhere runs no destructor: the files go all the same.
  static const bool removedAtExit = std::atexit(RemoveFiles) == 0;
  (void)removedAtExit;
  if (users++ == 0) Install();
}

void Leave() {
  if (--users == 0) Uninstall();
}

}  // namespace

void SetTerminalLeave(void (*leave)()) {
  void (*before)() = terminalLeave.exchange(leave);
  if (before == nullptr && leave != nullptr) Join();
  if (before != nullptr && leave == nullptr) Leave();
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
    Join();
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
  Leave();
}

}  // namespace kolu::host
