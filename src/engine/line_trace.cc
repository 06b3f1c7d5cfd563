/*
 * Writes the trace of a run: one entry per script line, with its text, what it did to disk,
 * console and programs, and what it changed. While a LineTrace exists, the disk, console and
 * runner in the run state are replaced by watchers that pass each call on and note its result.
 * RunLine classifies a line and takes a snapshot, lets HandleLine execute it, then compares the
 * state with the snapshot to tell the outcome. The inLine_ flag ties the two halves together: it
 * decides whether a watcher's note belongs to an entry.
 */
#include "engine/line_trace.h"

#include <cstring>
#include <string>

#include "engine/keywords.h"
#include "engine/statement_loop.h"
#include "host/command_runner.h"
#include "host/disk/disk_decorator.h"
#include "host/dos_console.h"
#include "host/text/charset.h"
#include "language/scanners.h"
#include "language/text_helpers.h"
#include "run/program_end.h"

namespace kolu::engine {

using namespace language;

namespace {

// A line's entry keeps its first notes of the disk and the console; a directory walk of
// DIRSELECT would otherwise make one line of thousands.
constexpr int kMaxNotes = 24;

// Zero is success; other values are errno numbers, which strerror turns into text.
std::string Outcome(int error) { return error == 0 ? "done" : std::strerror(error); }

// A path as the trace shows it: a DOS path from the script in UTF-8, a host path as it stands.
std::string PathText(const host::DiskPath& path) { return path.IsHost() ? path.Text() : host::SjisShown(path.Text()); }

std::string Quoted(const CountedString& sjis) { return "'" + host::SjisShown(sjis.View()) + "'"; }

std::string Name(const CountedString& name) { return StripBlanks(name).Str(); }

// The text of the console's output without its line ends and escape sequences.
std::string Readable(std::string_view bytes) {
  // For ESC "[2JHello" CR LF the scan stops at "J", the loop goes on at "H", the line end is
  // dropped and "Hello" is left. An ESC without "[" takes just the one byte after it along, and a
  // sequence cut off by the end of the text ends the loop.
  std::string kept;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1b) {
      // ESC "[" ... a letter: a screen sequence, not text.
      size_t end = i + 1;
      if (end < bytes.size() && bytes[end] == '[') {
        ++end;
        while (end < bytes.size() &&
               !((bytes[end] >= 'A' && bytes[end] <= 'Z') || (bytes[end] >= 'a' && bytes[end] <= 'z')))
          ++end;
      }
      i = end;
      continue;
    }
    // The byte is compared as unsigned, so the bytes of double-byte characters, 0x80 and above,
    // are kept. The conversion waits until the whole text is gathered, so that it never sees half
    // of a character.
    if (c >= 0x20) kept += static_cast<char>(c);
  }
  return host::SjisShown(kept);
}

}  // namespace

// The services the trace watches: each hands every call on to the run's own and notes what
// came of it.
struct LineTrace::Watchers {
  class File : public host::FileDecorator {
   public:
    File(std::unique_ptr<host::DosFile> inner, const host::Disk& layer, LineTrace& trace, std::string name)
        : FileDecorator(std::move(inner), layer), trace_(trace), name_(std::move(name)) {}
    // Only a failed write is noted; a file written in many pieces therefore does not use up the
    // notes of its line.
    host::IoResult Write(const char* buffer, size_t size) override {
      host::IoResult result = FileDecorator::Write(buffer, size);
      if (!result.Ok()) trace_.Note("write " + name_ + ": " + Outcome(result.Error), true);
      return result;
    }
    // Noted on success too, with the byte count. The destination's name is left out when it is not
    // a file of this watching layer, since its name is not known then.
    host::CopyResult CopyTo(host::DosFile& destination) override {
      // The destination may be a watched file too: the copy goes between the files themselves.
      const File* watched = OfThisLayer<File>(destination);
      host::CopyResult result = FileDecorator::CopyTo(destination);
      std::string what = "copy " + name_ + (watched != nullptr ? " to " + watched->name_ : "") + ": ";
      trace_.Note(what + (result.Error == 0 ? std::to_string(result.Count) + " bytes" : Outcome(result.Error)), true);
      return result;
    }
    int Close() override {
      int error = FileDecorator::Close();
      if (error != 0) trace_.Note("close " + name_ + ": " + Outcome(error), true);
      return error;
    }

   private:
    LineTrace& trace_;
    std::string name_;
  };

  class Disk : public host::DiskDecorator {
   public:
    Disk(host::Disk& inner, LineTrace& trace) : DiskDecorator(inner), trace_(trace) {}
    host::OpenResult Open(const host::DiskPath& path, host::OpenMode mode) override {
      // The open comes before the test, so the script's own file goes back unwrapped and leaves no
      // notes at all.
      host::OpenResult result = below_.Open(path, mode);
      // The statement loop reopens the script at every jump: that is the loop's own reading.
      if (mode == host::OpenMode::kRead && path == trace_.state_.ScriptPath) return result;
      // Indexed by the numeric value of the mode: the order must follow OpenMode, and a new mode
      // needs its text here.
      static constexpr const char* kModes[] = {"for reading", "for writing", "for reading and writing"};
      return Opened(std::move(result), "open " + PathText(path) + " " + kModes[static_cast<int>(mode)], path);
    }
    host::OpenResult Create(const host::DiskPath& path) override {
      return Opened(below_.Create(path), "create " + PathText(path), path);
    }
    int Delete(const host::DiskPath& path) override { return Noted("delete " + PathText(path), below_.Delete(path)); }
    int MakeDirectory(const host::DiskPath& path) override {
      return Noted("make directory " + PathText(path), below_.MakeDirectory(path));
    }
    int RemoveDirectory(const host::DiskPath& path) override {
      return Noted("remove directory " + PathText(path), below_.RemoveDirectory(path));
    }
    int Replace(const host::DiskPath& from, const host::DiskPath& to) override {
      return Noted("put " + PathText(from) + " in the place of " + PathText(to), below_.Replace(from, to));
    }
    // Adds a note and nothing else: the file in the result is handed on as it came, without the
    // wrapping that Opened does.
    host::ReplacementResult BeginReplacement(const host::DiskPath& target, std::string_view tempName) override {
      host::ReplacementResult result = DiskDecorator::BeginReplacement(target, tempName);
      trace_.Note("make a new file for " + PathText(target) + ": " + Outcome(result.File != nullptr ? 0 : result.Error),
                  true);
      return result;
    }
    // The found name is read only after a hit; on a miss the search record is not looked at.
    bool FindFirst(const host::DiskPath& pattern, uint8_t attributes, host::DosSearch& search) override {
      bool found = below_.FindFirst(pattern, attributes, search);
      trace_.Note("search " + PathText(pattern) + ": " + (found ? "found " + search.Found.Name : "nothing found"),
                  true);
      return found;
    }

   private:
    // Success is told by File being set, and Error is read only when it is null. An opened file is
    // wrapped here so that its later writes, copies and closing reach the trace under the same
    // path text.
    host::OpenResult Opened(host::OpenResult result, const std::string& what, const host::DiskPath& path) {
      trace_.Note(what + ": " + Outcome(result.File != nullptr ? 0 : result.Error), true);
      if (result.File != nullptr)
        result.File = std::make_unique<File>(std::move(result.File), *this, trace_, PathText(path));
      return result;
    }
    // The disk call is made while the arguments are evaluated, so it is over when this runs; the
    // error goes back unchanged to the caller.
    int Noted(const std::string& what, int error) {
      trace_.Note(what + ": " + Outcome(error), true);
      return error;
    }

    LineTrace& trace_;
  };

  class Console : public host::DosConsole {
   public:
    Console(host::DosConsole& inner, LineTrace& trace) : inner_(inner), trace_(trace) {}
    void Write(std::string_view bytes) override {
      // The output goes out first and unaltered. Bytes that hold only line ends or screen
      // sequences leave an empty text and make no note.
      inner_.Write(bytes);
      std::string text = Readable(bytes);
      if (!text.empty()) trace_.Note("says " + text);
    }

   private:
    host::DosConsole& inner_;
    LineTrace& trace_;
  };

  class Runner : public host::RunnerDecorator {
   public:
    Runner(host::CommandRunner& inner, LineTrace& trace) : RunnerDecorator(inner), trace_(trace) {}
    int Run(const std::string& program, const std::vector<std::string>& arguments) override {
      // The flush has to come before the call, so that the entries so far are not held back while
      // the program runs. The note follows it, because it needs the status: negative means not
      // started, zero and up is the program's own exit status.
      trace_.Flush();
      int status = below_.Run(program, arguments);
      std::string command = program;
      for (const std::string& argument : arguments) command += " " + argument;
      trace_.Note("run `" + command +
                  "`: " + (status < 0 ? std::string("could not start") : "exit status " + std::to_string(status)));
      return status;
    }

   private:
    LineTrace& trace_;
  };

  // Takes the pointers out of the services at once, so they must still be the run's own when this
  // is built; afterwards the watchers would wrap themselves.
  Watchers(const HostServices& services, LineTrace& trace)
      : WatchedDisk(*services.Disk, trace),
        WatchedConsole(*services.Console, trace),
        WatchedRunner(*services.Runner, trace) {}
  Disk WatchedDisk;
  Console WatchedConsole;
  Runner WatchedRunner;
};

namespace {

// What the trace compares before and after a line.
struct Snapshot {
  // The flags and depths are needed from before the line because the block rules change them:
  // whether an ENDIF closed something shows only in the difference.
  bool IfSkip, CaseSkip;
  uint16_t IfDepth, IfSkipDepth, CaseDepth, CaseNest, ForDepth;
  uint32_t Line;
  std::array<uint16_t, kTableEntries> Words;
  std::array<int16_t, kTableEntries> Ints;
  /// Only the strings in use: the table's other entries are never compared.
  std::vector<StringValue> Strings;

  // Copies the values, not references, since HandleLine changes the state in place. The strings
  // are cut to StringVarCount, so a reader must check an index against the size of Strings.
  explicit Snapshot(const RunState& state)
      : IfSkip(state.IfSkip),
        CaseSkip(state.CaseSkip),
        IfDepth(state.IfDepth),
        IfSkipDepth(state.IfSkipDepth),
        CaseDepth(state.CaseDepth),
        CaseNest(state.CaseNest),
        ForDepth(state.ForDepth),
        Line(state.LineNumber),
        Words(state.WordVars.Values),
        Ints(state.IntVars.Values),
        Strings(state.StringVars.Values.begin(), state.StringVars.Values.begin() + state.StringVarCount) {}
};

std::string WordValue(const RunState& state, int entry) {
  return Name(state.WordVars.Names[entry]) + " = " + std::to_string(state.WordVars.Values[entry]);
}
std::string IntValue(const RunState& state, int entry) {
  return Name(state.IntVars.Names[entry]) + " = " + std::to_string(state.IntVars.Values[entry]);
}
std::string StringValueText(const RunState& state, int entry) {
  return Name(state.StringVars.Names[entry]) + " = " + Quoted(state.StringVars.Values[entry]);
}

// The value of the assignment's target, found without the lookups that move the Found indices.
std::string TargetValue(const RunState& state, const CountedString& target) {
  // Names are compared as they stand, so the target must come upper-cased and without blanks.
  // STRING is tried before WORD and WORD before INT; a name in none of the tables gives an empty
  // text, for which the caller writes no note.
  for (int i = 0; i < state.StringVarCount; ++i)
    if (state.StringVars.Names[i] == target) return StringValueText(state, i);
  for (int i = 0; i < state.WordVarCount; ++i)
    if (state.WordVars.Names[i] == target) return WordValue(state, i);
  for (int i = 0; i < state.IntVarCount; ++i)
    if (state.IntVars.Names[i] == target) return IntValue(state, i);
  return {};
}

// One selector can hold several kinds at once: with both HasWord and HasInt set for 3, the text is
// "3 and 3".
std::string Selector(const CaseSelectorRecord& selector) {
  std::string text;
  if (selector.HasString) text += Quoted(selector.StringValue);
  if (selector.HasWord) text += (text.empty() ? "" : " and ") + std::to_string(selector.WordValue);
  if (selector.HasInt) text += (text.empty() ? "" : " and ") + std::to_string(selector.IntValue);
  return text;
}

// What a control word or a block end decided: a condition's result, a loop's count, the
// selector a CASE's branch labels meet, the block a block end closed.
void NoteBlock(host::TraceSink& sink, const RunState& state, BlockWord word, const Snapshot& before) {
  // The depth before the line names the loop that a FOREND belongs to, even when the line has just
  // closed it. Loops count from 1, so 0 means that none is open and FOREND gets no note.
  const uint16_t level = before.ForDepth;
  switch (word) {
    case BlockWord::kIf:
      // The state before the line decides: an IF met while skipping is not tested, whereas
      // state.IfSkip may have been set by this very IF. When the depth did not change either,
      // there is no result to note.
      if (before.IfSkip) sink.Note("in a skipped branch: not tested");
      else if (state.IfDepth != before.IfDepth) sink.Note(state.IfSkip ? "false: skips to ENDELSE or ENDIF" : "true");
      return;
    case BlockWord::kFor:
      if (state.ForDepth > level) {
        // ForVar holds an index into the WORD table, not a value, so the loop's count is read
        // through WordValue.
        const uint16_t entry = state.ForVar[state.ForDepth];
        sink.Note("loop " + WordValue(state, entry) + " to " + std::to_string(state.ForLimit[state.ForDepth]));
      }
      return;
    case BlockWord::kCase:
      if (state.CaseNest > before.CaseNest) sink.Note("a CASE inside a CASE: its labels meet the outer selector");
      else sink.Note("branch labels meet " + Selector(state.CaseSelector));
      return;
    case BlockWord::kGoto: return;  // the jump's target is noted with every line that moves the reader
    case BlockWord::kForEnd:
      if (level != 0) {
        const std::string count = WordValue(state, state.ForVar[level]);
        const std::string limit = std::to_string(state.ForLimit[level]);
        // The rule has already run: a depth below the old one means that the loop was left, an
        // unchanged one that another pass follows.
        if (state.ForDepth < level) sink.Note(count + " passes " + limit + ": the loop ends");
        else sink.Note(count + ", up to " + limit + ": again");
      }
      return;
    case BlockWord::kEndElse:
      // An ENDELSE that counts flips IfSkip, in one direction or the other. If the flag stayed the
      // same, the line belongs to an IF nested in the skipped part.
      if (state.IfSkip != before.IfSkip)
        sink.Note(state.IfSkip ? "the other branch is skipped" : "the other branch runs");
      else sink.Note("belongs to an IF in a skipped branch");
      return;
    case BlockWord::kEndIf:
      // The skipped depth is asked first, because an ENDIF that lowers it closes a nested IF and
      // not the one being skipped. An ENDIF that lowers neither depth makes no note.
      if (state.IfSkipDepth < before.IfSkipDepth) sink.Note("closes an IF in a skipped branch");
      else if (state.IfDepth < before.IfDepth)
        sink.Note(before.IfSkip ? "closes the IF: the lines after it run" : "closes the IF");
      return;
    case BlockWord::kCaseEnd:
      sink.Note(state.CaseNest < before.CaseNest ? "closes the inner CASE: the rest of the branch is skipped"
                                                 : "closes the CASE");
      return;
  }
}

}  // namespace

// The watchers and original_ both take the services as they are before the body swaps the
// pointers. The state keeps a pointer to this object, so the state must outlive it and the object
// must stay at its address.
LineTrace::LineTrace(RunState& state, host::TraceSink& sink)
    : state_(state), sink_(sink), watchers_(std::make_unique<Watchers>(state.Host, *this)), original_(state.Host) {
  state_.Host.Disk = &watchers_->WatchedDisk;
  state_.Host.Console = &watchers_->WatchedConsole;
  state_.Host.Runner = &watchers_->WatchedRunner;
  state_.Trace = this;
}

// The body runs before the members are destroyed, so the state no longer points to the watchers
// when they go. Files opened through the watched disk refer to this trace and must be gone by
// then.
LineTrace::~LineTrace() {
  state_.Trace = nullptr;
  state_.Host.Disk = original_.Disk;
  state_.Host.Console = original_.Console;
  state_.Host.Runner = original_.Runner;
}

void LineTrace::Note(std::string_view what, bool inLineOnly) {
  // Between lines there is no entry to add to: notes marked inLineOnly are dropped and the others
  // go straight to the sink.
  if (!inLine_) {
    if (!inLineOnly) sink_.Note(what);
    return;
  }
  // With 30 notes the first 24 are written and dropped_ ends at 6, which RunLine reports as "and 6
  // more".
  if (++notes_ > kMaxNotes) {
    ++dropped_;
    return;
  }
  sink_.Note(what);
}

void LineTrace::RunLine(const CountedString& line) {
  // Such a line still runs but gets no entry; inLine_ stays false, so disk notes made during it
  // are dropped.
  if (PassedOver(line)) {
    HandleLine(state_, line);
    return;
  }
  RunState& state = state_;
  // The loop's own first split, made early to tell the line's kind; the loop splits again.
  SplitWords(state, line);
  const LineClass what = ClassifyLine(state.ArgSlots[1], line);
  const LineKind kind = what.Kind;
  // Asked with the CASE depth from before the line. The part after a semicolon is cut off first
  // and quoted colons do not count, so PRINT(1,1,7,'A:') inside a CASE is no branch label.
  const bool branchLabel = state.CaseDepth != 0 && HasColonOutsideQuotes(CutAtSemicolon(line));
  // Must stand before HandleLine, as every comparison below rests on it.
  const Snapshot before(state);

  sink_.LineBegins(state.LineNumber, host::SjisShown(line.View()));
  inLine_ = true;
  notes_ = dropped_ = 0;
  try {
    HandleLine(state, line);
  } catch (const run::ProgramEnd& end) {
    // The end of the program passes through here as an exception: the entry is closed and the
    // exception thrown on, so the run ends as it would without a trace. The comparisons below are
    // not reached.
    Note(end.ExitCode == 0 ? "the run ends" : "the run ends with exit code " + std::to_string(end.ExitCode));
    inLine_ = false;
    sink_.LineEnds();
    throw;
  }
  // From here on the notes go directly to the sink, so the outcome of a line is written even when
  // its disk and console notes passed the limit.
  inLine_ = false;
  if (dropped_ != 0) sink_.Note("and " + std::to_string(dropped_) + " more");

  // Judged by the flags from before the line. Control words and block ends are left out, because
  // they are handled in skipped branches too and get their own notes.
  const bool skipped =
      (before.IfSkip || before.CaseSkip) && (kind == LineKind::kAssignment || kind == LineKind::kStatement);
  // The label has been compared by now, so CaseSkip gives the result of this very line.
  if (branchLabel) sink_.Note(state.CaseSkip ? "branch passed over" : "branch taken");
  if (skipped && !branchLabel) sink_.Note("skipped");
  // For "goto X" this shows 'GOTO', since the leading word is upper-cased although the control
  // word was not recognised.
  if (kind == LineKind::kNoStatement && !branchLabel && !before.IfSkip && !before.CaseSkip)
    sink_.Note("'" + host::SjisShown(LeadingWord(line).View()) + "' is no statement: nothing runs");
  const bool blockLine = kind == LineKind::kControl || kind == LineKind::kBlockEnd;
  // Among the control words only GOTO has RunsInSkippedIf false. Control may be read only after
  // the kind is known to be kControl, so the order of the conditions matters.
  if (kind == LineKind::kControl && before.IfSkip && !what.Control->RunsInSkippedIf) {
    sink_.Note("skipped");
  } else if (blockLine) {
    NoteBlock(sink_, state, what.Block(), before);
  }
  if (kind == LineKind::kAssignment && !skipped) {
    // Split again, because the run of the line may have left other text in LeftPart; the name is
    // then brought into the form that TargetValue compares.
    SplitAssignment(state, line);
    std::string value = TargetValue(state, UpperCase(StripBlanks(state.LeftPart)));
    if (!value.empty()) sink_.Note(value);
  }
  // Values the line changed besides: INC, DEC, the target of a value statement. A FOR and its
  // FOREND show their variable in their own note.
  const bool loopLine = blockLine && (what.Block() == BlockWord::kFor || what.Block() == BlockWord::kForEnd);
  if (kind != LineKind::kAssignment && !loopLine) {
    for (int i = 0; i < state.WordVarCount; ++i)
      if (state.WordVars.Values[i] != before.Words[i]) sink_.Note(WordValue(state, i));
    for (int i = 0; i < state.IntVarCount; ++i)
      if (state.IntVars.Values[i] != before.Ints[i]) sink_.Note(IntValue(state, i));
    // Bounded by both counts: the snapshot holds only the strings that were in use before the
    // line, and reading past its end must not happen.
    for (int i = 0; i < state.StringVarCount && i < static_cast<int>(before.Strings.size()); ++i)
      if (!(state.StringVars.Values[i] == before.Strings[static_cast<size_t>(i)]))
        sink_.Note(StringValueText(state, i));
  }
  if (state.LineNumber != before.Line) sink_.Note("goes on at line " + std::to_string(state.LineNumber + 1));
  sink_.LineEnds();
}

}  // namespace kolu::engine
