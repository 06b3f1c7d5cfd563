// The state of one run: every table, slot, counter and flag of the program, under its own name.
// A run owns one; tests make a fresh one per case. Nothing of it is a hidden global.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "host/disk/disk.h"
#include "host/disk/disk_set.h"
#include "host/host_services.h"
#include "host/run_report.h"
#include "host/stand_ins.h"
#include "run/clock_state.h"
#include "run/counted_string.h"
#include "run/keyboard_state.h"
#include "run/screen_planes.h"
#include "run/script_reader.h"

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

/// Runs each body line in place of the statement loop's own step while the run is traced
/// (engine/line_trace.h): null in a run without a trace.
class LineRunner {
 public:
  virtual void RunLine(const CountedString& line) = 0;
  /// Writes out what it holds, before the run waits for a key or a program.
  virtual void Flush() {}

 protected:
  ~LineRunner() = default;
};

struct RunState {
  explicit RunState(HostServices services = {}) : Host(StandIns.Fill(services)) {
    // Each disk that goes into a drive of a set is named in the run report, with its line.
    Host.Sets->Listen([this](const std::string& text) {
      Report.Record(host::ReportKind::kDiskChanged, 0,
                    text + (LineNumber != 0 ? " (line " + std::to_string(LineNumber) + ")" : " (at the start)"));
    });
  }
  ~RunState() { Host.Sets->Listen({}); }
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  /// What serves the run in place of each host service it was not given.
  host::StandInServices StandIns;
  /// The run's host services, every one of them present.
  HostServices Host;

  // Command line.
  SizedString<127> ScriptFileName;
  SizedString<127> TextFileName;
  /// The two names as the disk takes them, set with ScriptFileName and TextFileName: the
  /// command line names host files, and a host path is used whole, however long (the counted
  /// names keep their first 127 bytes, as the script sees them). The script path is kept, so
  /// that a jump does not build it anew.
  host::DiskPath ScriptPath = host::DiskPath::Host("");
  host::DiskPath TextPath = host::DiskPath::Host("");
  run::ScriptReader ScriptFile;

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
  /// The script line being run, counted from the file's first line (the line error messages
  /// name).
  uint32_t LineNumber = 0;
  /// The script line the declaration and label passes are at, for their duplicate messages.
  uint16_t ScanLine = 0;
  /// When not 0, the run ends (exit code 0) after this many body lines: a bound for harnesses
  /// that run untrusted scripts, so that endless jumps end.
  uint64_t LineLimit = 0;
  uint64_t LinesRun = 0;
  /// The trace of the body lines when one was asked for; null in an ordinary run.
  LineRunner* Trace = nullptr;
  /// The lines are in the branch of an IF that does not run: statements and assignments are
  /// passed over; block ends and the control words FOR, IF and CASE still act.
  bool IfSkip = false;
  /// The lines are in a CASE block before a matching branch label, or in a branch that does
  /// not match: statements and assignments are passed over.
  bool CaseSkip = false;

  // FOR loops.
  /// Open loop levels; level n's FOR line, variable entry and limit are at index n.
  uint16_t ForDepth = 0;
  std::array<uint16_t, kMaxForDepth + 1> ForLine{};
  std::array<uint16_t, kMaxForDepth + 1> ForVar{};
  std::array<uint16_t, kMaxForDepth + 1> ForLimit{};

  // IF and CASE.
  /// IF blocks opened while no branch was being skipped, not yet closed by ENDIF.
  uint16_t IfDepth = 0;
  /// IFs met inside a skipped branch: their ENDIFs are passed over before the skipped branch's
  /// own ENDIF closes it.
  uint16_t IfSkipDepth = 0;
  /// 1 while a CASE block is open, else 0 (a CASE inside it does not raise it); while it is 1
  /// every line is checked as a branch label.
  uint16_t CaseDepth = 0;
  /// CASEs met while a CASE block was already open: each CASEEND lowers it, and only the
  /// CASEEND met at 0 closes the block.
  uint16_t CaseNest = 0;
  /// The value the open CASE block compares its branch labels with.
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
