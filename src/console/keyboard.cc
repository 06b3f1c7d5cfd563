#include "console/keyboard.h"

#include <algorithm>
#include <string_view>

#include "console/clock.h"
#include "console/text_screen.h"
#include "host/disk/disk_set.h"
#include "host/key_source.h"
#include "host/key_wait_watcher.h"
#include "host/keys/key_script.h"
#include "run/program_end.h"
#include "run/run_state.h"

namespace kolu::console {
namespace {

// The two-byte codes the editing keys send while the edit keys are installed, in key-number
// order: ROLL UP (21) FDh "B" ... SHIFT+HOME/CLR (31) FDh "L".
constexpr int kEditKeyCount = 11;
constexpr int kFirstEditKey = 21;

bool IsKeyNumber(int n) { return n >= 1 && n <= host::kLastKeyNumber; }

host::KeyWait WaitForKeyPress(RunState& state, uint64_t deadline) {
  PresentScreen(state);
  // Ctrl-C at a question ends the run there, also one that came while a key was being taken.
  run::EndIfInterrupted();
  const host::KeyWait result = state.Host.Keys->WaitForKey(deadline);
  run::EndIfInterrupted();
  return result;
}

// A disk of a set goes into its drive, by hand: "A2" is disk 2 into A:. A change that cannot
// be made is noted in the run report and the run goes on.
void ChangeDisk(RunState& state, const std::string& change) {
  if (change.size() < 2) return;
  const std::string why = state.Host.Sets->Insert(change[0], std::stoul(change.substr(1)));
  if (!why.empty())
    state.Report.Record(host::ReportKind::kKeysLeft, state.LineNumber,
                        "disk:" + change.substr(0, 1) + "=" + change.substr(1) + " not done: " + why);
}

// Takes one key press from the source into the type-ahead buffer, as the bytes its key sends
// now; false when no key press has arrived.
bool TakeKeyPress(RunState& state) {
  std::optional<host::KeyPress> press = state.Host.Keys->TakeKey();
  if (!press) return false;
  if (press->Key == host::kChangeDisk) {
    ChangeDisk(state, press->Bytes);
  } else if (press->Key != host::kNoKeyNumber) {
    state.Keyboard.TypeAhead += FunctionKeyText(state, press->Key);
  } else {
    state.Keyboard.TypeAhead += press->Bytes;
  }
  return true;
}

[[noreturn]] void NoKeyCanCome(RunState& state) {
  host::KeyEnd reason = state.Host.Keys->EndReason();
  // The script's name as the command line gave it, whole.
  std::string where = "at line " + std::to_string(state.LineNumber) + " of " + state.ScriptPath.Shown();
  std::string report = reason == host::KeyEnd::kScriptRanOut
                           ? "kolu: KOLU_KEYS has no key left for the key wait " + where
                           : "kolu: the keyboard input ended during the key wait " + where;
  run::EndProgram(run::ExitCode::kKeysRanOut, report);
}

// The next byte typed: waits as long as it takes; zero bytes are passed over.
uint8_t NextByte(RunState& state) {
  std::string& typeAhead = state.Keyboard.TypeAhead;
  if (typeAhead.empty()) NoteKeyWait(state);
  for (;;) {
    while (!typeAhead.empty()) {
      uint8_t byte = static_cast<uint8_t>(typeAhead.front());
      typeAhead.erase(0, 1);
      if (byte != 0) return byte;
    }
    if (TakeKeyPress(state)) continue;
    if (WaitForKeyPress(state, host::kNoDeadline) == host::KeyWait::kNoMoreKeys) NoKeyCanCome(state);
  }
}

void RaiseFlag(Keyboard& keys, uint8_t letter) {
  switch (letter) {
    case 'B': keys.KeyRollUp = true; break;
    case 'C': keys.KeyRollDown = true; break;
    case 'D': keys.KeyIns = true; break;
    case 'E': keys.KeyDel = true; break;
    case 'F': keys.KeyUp = true; break;
    case 'G': keys.KeyLeft = true; break;
    case 'H': keys.KeyRight = true; break;
    case 'I': keys.KeyDown = true; break;
    case 'J': keys.KeyHomeClr = true; break;
    case 'K': keys.KeyHelp = true; break;
    case 'L': keys.KeyShiftHomeClr = true; break;
    case '1': keys.KeyCode1 = true; break;
    case '2': keys.KeyCode2 = true; break;
    case '3': keys.KeyCode3 = true; break;
    case '4': keys.KeyCode4 = true; break;
    case '5': keys.KeyCode5 = true; break;
    case '6': keys.KeyCode6 = true; break;
    case '7': keys.KeyCode7 = true; break;
    case '8': keys.KeyCode8 = true; break;
    case '9': keys.KeyCode9 = true; break;
    case 'A': keys.KeyCodeA = true; break;
    default: break;  // no flag, still a special key
  }
}

}  // namespace

std::string FunctionKeyText(const RunState& state, int n) {
  if (!IsKeyNumber(n)) return {};
  KeyField field = KeyFieldOf(n);
  const uint8_t* begin = state.Keyboard.KeyTable.data() + field.Offset;
  const uint8_t* end = std::find(begin, begin + field.Width, 0);
  return std::string(begin, end);
}

uint8_t ReadKey(RunState& state) {
  uint8_t byte = NextByte(state);
  if (byte != kSpecialPrefix) return byte;
  uint8_t letter = NextByte(state);
  ResetKeyFlags(state);
  RaiseFlag(state.Keyboard, letter);
  return kSpecialKey;
}

void ResetKeyFlags(RunState& state) {
  Keyboard& keys = state.Keyboard;
  keys.KeyRollUp = keys.KeyRollDown = keys.KeyIns = keys.KeyDel = false;
  keys.KeyUp = keys.KeyLeft = keys.KeyRight = keys.KeyDown = false;
  keys.KeyHomeClr = keys.KeyHelp = keys.KeyShiftHomeClr = false;
  keys.KeyCode1 = keys.KeyCode2 = keys.KeyCode3 = keys.KeyCode4 = keys.KeyCode5 = false;
  keys.KeyCode6 = keys.KeyCode7 = keys.KeyCode8 = keys.KeyCode9 = keys.KeyCodeA = false;
}

bool KeyWaiting(RunState& state) {
  // A key press whose key sends nothing leaves nothing waiting.
  while (state.Keyboard.TypeAhead.empty()) {
    if (!TakeKeyPress(state)) return false;
  }
  return true;
}

void FlushKeyboard(RunState& state) {
  state.Keyboard.TypeAhead.clear();
  state.Host.Keys->DiscardTypedAhead();
}

void SetFunctionKey(RunState& state, uint16_t n, const CountedString& text) {
  if (IsKeyNumber(n)) PutKeyField(state.Keyboard.KeyTable, n, text.View());
}

void InstallEditKeys(RunState& state) {
  for (int i = 1; i <= kEditKeyCount; ++i) {
    const char code[] = {static_cast<char>(kSpecialPrefix), static_cast<char>('A' + i)};
    SetFunctionKey(state, static_cast<uint16_t>(kFirstEditKey - 1 + i), CountedString(std::string_view(code, 2)));
  }
}

void SaveFunctionKeys(RunState& state) {
  Keyboard& keys = state.Keyboard;
  keys.SavedKeyTable.fill(0);
  std::copy(keys.KeyTable.begin(), keys.KeyTable.end(), keys.SavedKeyTable.begin());
}

void RestoreFunctionKeys(RunState& state) {
  Keyboard& keys = state.Keyboard;
  std::copy_n(keys.SavedKeyTable.begin(), keys.KeyTable.size(), keys.KeyTable.begin());
}

void NoteKeyWait(RunState& state) {
  // A run that waits here and is ended shows in its trace the line it waited on.
  if (state.Trace != nullptr && state.Keyboard.TypeAhead.empty()) state.Trace->Flush();
  if (state.Host.KeyWaits != nullptr && state.Keyboard.TypeAhead.empty()) {
    state.Host.KeyWaits->KeyWanted(state.Screen, state.LineNumber);
  }
}

void WaitForKeyOrTick(RunState& state, uint32_t tick) {
  if (KeyWaiting(state) || TickCount(state) >= tick) return;
  WaitForKeyPress(state, TickDeadline(state, tick));
}

}  // namespace kolu::console
