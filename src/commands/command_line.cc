/*
 * Turns raw command text into a program word and a tail, and a tail into words. MakeCommandLine
 * joins and cuts its two parts, then hands the line to ReadCommandLine, which splits it, takes off
 * a leading COMMAND /C and parts names such as "CD..". SplitCommandTail works separately on a
 * tail. The scanning loops step over a Shift-JIS pair as one unit, since its second byte can equal
 * "\" or another ASCII character.
 */
#include "commands/command_line.h"

#include "host/disk/dos_names.h"
#include "host/text/charset.h"

namespace kolu::commands {

std::vector<std::string> SplitCommandTail(std::string_view tail) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (size_t i = 0; i < tail.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(tail[i]);
    if (host::IsSjisLead(c) && i + 1 < tail.size()) {
      word.append(tail.substr(i, 2));
      inWord = true;
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
      // A quote alone starts a word, so "" yields an empty word instead of nothing.
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += static_cast<char>(c);
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

bool IsSwitch(std::string_view word) { return word.size() >= 2 && word[0] == '/'; }

std::string DropPartialCharacter(std::string_view text) {
  size_t i = 0;
  // Walks from the front because a last byte in the lead range may be the second half of a pair.
  while (i < text.size()) {
    if (host::IsSjisLead(static_cast<uint8_t>(text[i]))) {
      if (i + 1 == text.size()) return std::string(text.substr(0, i));
      i += 2;
    } else {
      ++i;
    }
  }
  return std::string(text);
}

std::string CutText(std::string_view text, size_t limit) { return DropPartialCharacter(host::CutChars(text, limit)); }

std::string Upper(std::string_view text) { return host::UpperDosName(text); }

// The result points into `path`, which must outlive it.
std::string_view LastName(std::string_view path) { return path.substr(host::DirectoryPart(path).size()); }

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// "CD\GAME", "CD..", "MD\NEW", "ECHO." : the directory commands and ECHO end at a "\" or a "."
// without a blank after their name.
void SplitGluedName(CommandLine& command) {
  static constexpr std::string_view kGlued[] = {"CHDIR", "MKDIR", "RMDIR", "ECHO", "CD", "MD", "RD"};
  std::string upper = Upper(command.Program);
  for (std::string_view name : kGlued) {
    if (upper.size() > name.size() && upper.compare(0, name.size(), name) == 0 &&
        (upper[name.size()] == '\\' || upper[name.size()] == '.')) {
      // Must run before the resize, which cuts off the text read here. "CD.." gives the tail "
      // ..", while "ECHO." keeps "." with no blank.
      command.Tail = (name == "ECHO" ? "" : " ") + command.Program.substr(name.size()) + command.Tail;
      command.Program.resize(name.size());
      return;
    }
  }
}

}  // namespace

CommandLine SplitProgram(std::string_view line) {
  size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  size_t end = start;
  while (end < line.size() && !IsBlank(line[end])) {
    end += host::IsSjisLead(static_cast<uint8_t>(line[end])) && end + 1 < line.size() ? 2 : 1;
  }
  end = std::min(end, line.size());
  return {std::string(line.substr(start, end - start)), std::string(line.substr(end))};
}

CommandLine MakeCommandLine(std::string_view program, std::string_view parameters) {
  // Each part is trimmed before joining; otherwise a stray lead byte ending the program would pair
  // with the blank.
  std::string line = DropPartialCharacter(program) + " " + DropPartialCharacter(parameters);
  return ReadCommandLine(CutText(line, kCommandLimit));
}

CommandLine ReadCommandLine(std::string_view line) {
  CommandLine command = SplitProgram(line);
  std::string name = Upper(LastName(command.Program));
  if (name == "COMMAND" || name == "COMMAND.COM") {
    CommandLine rest = SplitProgram(command.Tail);
    // "/C" may stand alone or be glued on: "/cren A B" becomes "ren A B". Without it, COMMAND
    // itself stays the program.
    if (Upper(rest.Program) == "/C") command = SplitProgram(rest.Tail);
    else if (Upper(rest.Program).compare(0, 2, "/C") == 0) command = SplitProgram(rest.Program.substr(2) + rest.Tail);
  }
  // Comes last so that a command taken from behind /C is parted too.
  SplitGluedName(command);
  return command;
}

}  // namespace kolu::commands
