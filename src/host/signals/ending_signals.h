// What a signal that ends the program does before the program goes: the files it was writing
// are removed and the terminal is left as it was found. The handlers are put in place at the
// first registration and stay for the run; they run only async-signal-safe code, and the signal
// then ends the program as usual.
// A signal that the program was started with ignored (nohup, a background job) stays ignored.
#pragma once

#include <csignal>
#include <string_view>

namespace kolu::host {

/// Makes `leave` what gives the terminal back when a signal ends the program (nullptr: nothing
/// to give back). It runs after the files are removed.
void SetTerminalLeave(void (*leave)());

/// From now on the first SIGINT, SIGTERM or SIGHUP does not end the program at once: it is kept
/// for the run to end itself at its next line, key wait or sleep (PendingEndingSignal), so that
/// it can say what it had done. A second one ends the program at once, as without this. A signal
/// the program was started with ignored stays ignored.
void DeferEndingSignals();

/// The signal that asked the run to end (SIGINT, SIGTERM, SIGHUP), or 0 when none has.
int PendingEndingSignal();

/// Makes `flush` what writes out a buffered file (the trace) when a signal ends the program
/// (nullptr: nothing); it runs first, and must be async-signal-safe.
void SetSignalFlush(void (*flush)());

/// A file that is removed when a signal ends the program, or exit() is called, while this object
/// lives: a half-written file that must not stay behind. Removal names the file as it was named here, so the program
/// must not change its working directory meanwhile (it never does).
class RemovedAtSignal {
 public:
  explicit RemovedAtSignal(std::string_view hostPath);
  ~RemovedAtSignal();
  RemovedAtSignal(const RemovedAtSignal&) = delete;
  RemovedAtSignal& operator=(const RemovedAtSignal&) = delete;

 private:
  int slot_ = -1;
};

/// Holds back the signals sent from outside (SIGINT, SIGTERM, SIGHUP, SIGQUIT) while it lives, so
/// that a file is never made without being registered for removal: one that arrives meanwhile
/// is delivered when this object goes, by when the file's RemovedAtSignal stands.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

}  // namespace kolu::host
