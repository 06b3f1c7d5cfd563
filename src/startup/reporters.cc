#include "startup/reporters.h"

#include <string>

#include "host/dos_console.h"
#include "language/text_helpers.h"
#include "startup/messages.h"
#include "startup/program_end.h"

namespace kolu::startup {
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

}  // namespace

void WriteDosLine(RunState& state, std::string_view text) { WriteThroughDos(state, text, 252, true); }

void WriteDos(RunState& state, std::string_view text) { WriteThroughDos(state, text, 254, false); }

void ReportError(RunState& state, std::string_view message, uint16_t number) {
  std::string line(message);
  line += language::WordToText(number).View();
  line += ')';
  WriteDosLine(state, line);
}

void ReportAtLine(RunState& state, std::string_view message) {
  ReportError(state, message, static_cast<uint16_t>(state.LineNumber));
}

void SyntaxError(RunState& state) {
  ReportAtLine(state, kSyntaxError);
  EndProgram();
}

void RangeError(RunState& state, std::string_view what) {
  std::string message(what);
  message += kRangeErrorTail;
  ReportAtLine(state, message);
  EndProgram();
}

}  // namespace kolu::startup
