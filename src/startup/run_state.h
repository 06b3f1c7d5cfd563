// The state of one run: every table, slot, counter and flag of the program, under its own name.
// A run owns one; tests make a fresh one per case. Nothing of it is a hidden global.
#pragma once

#include <array>
#include <cstdint>

#include "console/clock.h"
#include "console/keyboard.h"
#include "console/text_screen.h"
#include "engine/script_reader.h"
#include "host/run_report.h"
#include "language/counted_string.h"
#include "startup/host_services.h"

namespace kolu {

using language::CountedString;

inline constexpr int kTableEntries = 50;
inline constexpr int kNameCapacity = 20;
inline constexpr int kStringValueCapacity = 127;
inline constexpr int kSlotCapacity = 80;
/// A 255-byte text holds at most 256 comma-separated pieces; slot 0 is unused.
inline constexpr int kArgSlotCount = 256;
inline constexpr int kMaxForDepth = 11;

using language::SizedString;
using Name = SizedString<kNameCapacity>;
using StringValue = SizedString<kStringValueCapacity>;
using Slot = SizedString<kSlotCapacity>;

template <typename Value>
struct NamedTable {
  std::array<Name, kTableEntries> Names;
  std::array<Value, kTableEntries> Values{};
};

using StringTable = NamedTable<StringValue>;

struct CaseSelectorRecord {
  SizedString<kStringValueCapacity> StringValue;
  uint16_t WordValue = 0;
  int16_t IntValue = 0;
  bool HasString = false;
  bool HasWord = false;
  bool HasInt = false;
};

struct RunState {
  explicit RunState(HostServices services = {}) : Host(services) {}
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  HostServices Host;

  // Command line.
  SizedString<127> ScriptFileName;
  SizedString<127> TextFileName;
  engine::ScriptReader ScriptFile;

  // Variable and label tables.
  StringTable StringVars;
  NamedTable<uint16_t> WordVars;
  NamedTable<int16_t> IntVars;
  NamedTable<uint16_t> Labels;  // value: the label's line
  uint8_t StringVarCount = 0, WordVarCount = 0, IntVarCount = 0, LabelCount = 0;
  uint8_t FoundStringVar = 0, FoundWordVar = 0, FoundIntVar = 0, FoundLabel = 0;

  // Result slots of the splitters.
  std::array<Slot, kArgSlotCount + 1> ArgSlots;
  Slot LeftPart;
  Slot RightPart;

  // Statement loop.
  uint32_t LineNumber = 0;
  uint16_t ScanLine = 0;
  /// When not 0, the run ends (exit code 0) after this many body lines: a bound for harnesses
  /// that run untrusted scripts, so that endless jumps end.
  uint64_t LineLimit = 0;
  uint64_t LinesRun = 0;
  bool IfSkip = false;
  bool CaseSkip = false;

  // FOR loops.
  uint16_t ForDepth = 0;
  std::array<uint16_t, kMaxForDepth + 1> ForLine{};
  std::array<uint16_t, kMaxForDepth + 1> ForVar{};
  std::array<uint16_t, kMaxForDepth + 1> ForLimit{};

  // IF and CASE.
  uint16_t IfDepth = 0;
  uint16_t IfSkipDepth = 0;
  uint16_t CaseDepth = 0;
  uint16_t CaseNest = 0;
  CaseSelectorRecord CaseSelector;

  // Screen statements.
  uint8_t PutsColumn = 0;
  uint8_t PutsRow = 0;
  uint8_t CurrentColor = 7;

  // PC-98 console.
  console::TextScreen Screen;
  console::Keyboard Keyboard;
  console::Clock Clock;

  /// What the run passed over or showed only on the screen, for standard error at its end.
  host::RunReport Report;
};

}  // namespace kolu
