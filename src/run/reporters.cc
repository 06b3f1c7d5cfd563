#include "run/reporters.h"

#include <string>

#include "host/disk/current_drive.h"
#include "host/disk/disk.h"
#include "host/disk/dos_names.h"
#include "host/dos_console.h"
#include "host/text/charset.h"
#include "run/messages.h"
#include "run/program_end.h"

namespace kolu::run {
namespace {

// The DOS service writes up to the first "$"; the 255-byte buffer must also hold what the
// caller appends (CR LF and the "$"), so a longer text is cut to leave room for it.
void WriteThroughDos(RunState& state, std::string_view text, size_t room, bool lineEnd) {
  size_t dollar = text.find('$');
  if (dollar != std::string_view::npos) text = text.substr(0, dollar);
  if (text.size() > room) text = text.substr(0, room);
  if (!lineEnd) {
    state.Host.Console->Write(text);
    return;
  }
  std::string line(text);
  line += "\r\n";
  state.Host.Console->Write(line);
}

// English glosses of the script errors, for the run report.
struct Gloss {
  std::string_view Message, English;
};
constexpr Gloss kMessageGlosses[] = {
    {kSyntaxError, "syntax error"},
    {kDuplicateString, "duplicate STRING variable name"},
    {kDuplicateWord, "duplicate WORD variable name"},
    {kDuplicateInt, "duplicate INT variable name"},
    {kDuplicateLabel, "duplicate label name"},
    {kUndefinedLabel, "undefined label"},
    {kUndefinedVariable, "undefined variable"},
    {kLoopError, "FOR loop error"},
    {kBranchError, "branch error"},
    {kConditionError, "wrong condition"},
    {kNoThen, "THEN missing"},
    {kBadNumber, "bad number"},
};
constexpr Gloss kSubjectGlosses[] = {
    {kSubjectX, "X"},
    {kSubjectY, "Y"},
    {kSubjectYCoordinate, "Y coordinate"},
    {kSubjectInnerY, "inner Y"},
    {kSubjectColor, "colour"},
    {kSubjectHeight, "height"},
    {kSubjectLength, "length"},
    {kSubjectStartColumn, "start column"},
    {kSubjectCount, "character count"},
};

std::string GlossOf(std::string_view message) {
  for (const Gloss& gloss : kMessageGlosses)
    if (gloss.Message == message) return std::string(gloss.English);
  if (message.size() >= kRangeErrorTail.size() &&
      message.substr(message.size() - kRangeErrorTail.size()) == kRangeErrorTail) {
    std::string_view subject = message.substr(0, message.size() - kRangeErrorTail.size());
    for (const Gloss& gloss : kSubjectGlosses)
      if (gloss.Message == subject) return std::string(gloss.English) + " out of range";
    return host::SjisToUtf8(subject) + " out of range";
  }
  return {};
}

// A script error for the run report: the message without its "(" and the line number, in
// UTF-8, and its gloss ("構文エラーです (syntax error)").
void RecordScriptError(RunState& state, std::string_view message, uint32_t number) {
  std::string_view text = message;
  while (!text.empty() && (text.back() == '(' || text.back() == ' ')) text.remove_suffix(1);
  std::string line = host::SjisToUtf8(text);
  const std::string gloss = GlossOf(message);
  if (!gloss.empty()) line += " (" + gloss + ")";
  state.Report.Record(host::ReportKind::kScriptError, number, std::move(line));
}

}  // namespace

void WriteDosLine(RunState& state, std::string_view text) { WriteThroughDos(state, text, 252, true); }

void WriteDos(RunState& state, std::string_view text) { WriteThroughDos(state, text, 254, false); }

namespace {

// The screen shows the low 16 bits of the line number; the run report the whole of it.
void ReportLine(RunState& state, std::string_view message, uint32_t number) {
  std::string line(message);
  line += std::to_string(static_cast<uint16_t>(number));
  line += ')';
  WriteDosLine(state, line);
  RecordScriptError(state, message, number);
}

}  // namespace

void ReportError(RunState& state, std::string_view message, uint16_t number) { ReportLine(state, message, number); }

void ReportAtLine(RunState& state, std::string_view message) { ReportLine(state, message, state.LineNumber); }

bool NoteUnmappedDrive(RunState& state, std::string_view dosPath) {
  int index = host::DriveIndex(dosPath);
  if (index < 0) index = state.Host.Current->Index();
  const std::string root = std::string(1, static_cast<char>('A' + index)) + ":\\";
  // A folder drive resolves to its folder; a drive without host folders (a disk image) has
  // a root all the same.
  if (state.Host.Disk->Resolve(root) || state.Host.Disk->Stamp(host::DiskPath(root)).Ok()) return false;
  state.Report.DriveNotMapped(root[0], state.LineNumber);
  return true;
}

void SyntaxError(RunState& state) {
  ReportAtLine(state, kSyntaxError);
  EndAtScriptError();
}

void RangeError(RunState& state, std::string_view what) {
  std::string message(what);
  message += kRangeErrorTail;
  ReportAtLine(state, message);
  EndAtScriptError();
}

}  // namespace kolu::run
