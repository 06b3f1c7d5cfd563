/*
 * Interprets a batch file: the whole file is read into memory first, so a jump is only a change of
 * line index. Run takes the lines in turn, drops blank lines and labels, puts the parameters in
 * and hands the text to Execute, which handles the control words itself and passes the other
 * commands to the caller's CommandRun. The index of the next line travels by reference through
 * Execute and If down to Goto. Problems collect in one list that Run gives back, and the nesting
 * depth is kept in the shared ProgramContext.
 */
#include "commands/batch.h"

#include "commands/command_line.h"
#include "host/disk/disk.h"
#include "host/disk/dos_names.h"
#include "host/text/charset.h"

namespace kolu::commands {
namespace {

// The lines of the file, up to its end-of-file mark (1Ah); CR LF or LF end a line.
std::vector<std::string> ReadLines(host::Disk& disk, const std::string& path, bool& found) {
  std::vector<std::string> lines;
  host::OpenResult file = disk.Open(path, host::OpenMode::kRead);
  found = file.File != nullptr;
  if (!found) return lines;
  std::string text;
  char buffer[4096];
  for (;;) {
    host::IoResult got = file.File->Read(buffer, sizeof buffer);
    if (!got.Ok() || got.Count == 0) break;
    text.append(buffer, static_cast<size_t>(got.Count));
  }
  text = text.substr(0, text.find('\x1a'));
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      // Only the CR just before the LF goes; a CR elsewhere stays part of the line.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line += c;
    }
  }
  // A last line without LF still counts.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string TrimStart(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  return std::string(text.substr(start));
}

// %0 to %9 replaced by the batch file's words from `shift` on, %% by %.
std::string Substitute(std::string_view line, const std::vector<std::string>& parameters, size_t shift) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(line[i]);
    if (host::IsSjisLead(c) && i + 1 < line.size()) {
      // Both bytes of a double-byte character are copied together, so the second is never examined
      // as a character of its own.
      out.append(line.substr(i++, 2));
    } else if (c == '%' && i + 1 < line.size() && line[i + 1] == '%') {
      out += '%';
      ++i;
    } else if (c == '%' && i + 1 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '9') {
      // With the words B: and C: and one SHIFT, %1 gives index 2, which is C:, and %0 gives B:. An
      // index past the end puts in nothing. The inserted text is not scanned again, so a % inside
      // a parameter stays as it is.
      size_t n = shift + static_cast<size_t>(line[++i] - '0');
      if (n < parameters.size()) out += parameters[n];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The first word of a line and the rest after its blanks.
std::pair<std::string, std::string> FirstWord(std::string_view text) {
  std::string trimmed = TrimStart(text);
  size_t end = 0;
  while (end < trimmed.size() && trimmed[end] != ' ' && trimmed[end] != '\t') {
    end += host::IsSjisLead(static_cast<uint8_t>(trimmed[end])) ? 2 : 1;
  }
  // A lead byte at the very end steps one past the text; without this bound the substr below would
  // throw.
  end = std::min(end, trimmed.size());
  return {trimmed.substr(0, end), TrimStart(std::string_view(trimmed).substr(end))};
}

// The cut to 8 bytes makes INSTALL_A and INSTALL_B the same label, INSTALL_.
std::string LabelName(std::string_view text) { return Upper(FirstWord(text).first.substr(0, 8)); }

class Batch {
 public:
  Batch(ProgramContext& context, std::string path, const std::vector<std::string>& words, CommandRun run)
      : context_(context), run_(run), path_(std::move(path)) {
    // The path goes in first so that index 0 answers %0 and the words start at %1.
    parameters_.push_back(path_);
    parameters_.insert(parameters_.end(), words.begin(), words.end());
  }

  std::vector<std::string> Run() {
    bool found = false;
    lines_ = ReadLines(context_.Commands.Disk, path_, found);
    if (!found) return {path_ + ": batch file not found"};
    // Both early returns come before the depth is raised, so they leave it unchanged.
    if (context_.BatchDepth >= kBatchDepthLimit) return {path_ + ": batch files call each other too deep"};
    ++context_.BatchDepth;
    int run = 0;
    for (size_t next = 0; next < lines_.size() && !ended_;) {
      // Every line taken counts, blank lines and labels too, so a loop made only of a label and a
      // GOTO also ends. The break still reaches the line that lowers the depth again.
      if (++run > kBatchLineLimit) {
        problems_.push_back(path_ + ": stopped after " + std::to_string(kBatchLineLimit) + " lines");
        break;
      }
      // The index moves on before the line runs, so that Goto can overwrite it.
      size_t line = next++;
      std::string text = TrimStart(lines_[line]);
      if (!text.empty() && text[0] == '@') text = TrimStart(std::string_view(text).substr(1));
      if (text.empty() || text[0] == ':') continue;
      // Labels are sorted out before this step: a parameter that begins with a colon does not turn
      // its line into a label.
      Execute(Substitute(text, parameters_, shift_), next);
    }
    --context_.BatchDepth;
    return problems_;
  }

 private:
  // One line of the batch file, its parameters already in place.
  void Execute(const std::string& text, size_t& next) {
    auto [word, rest] = FirstWord(text);
    std::string upper = Upper(word);
    if (upper == "REM" || upper == "PAUSE" || (upper == "ECHO" && (Upper(rest) == "OFF" || Upper(rest) == "ON")))
      return;
    if (upper == "GOTO") return Goto(rest, next);
    if (upper == "SHIFT") return void(++shift_);
    if (upper == "IF") return If(rest, next);
    if (upper == "CALL") return RunLine(rest, true);
    RunLine(text, false);
  }

  void Goto(const std::string& target, size_t& next) {
    std::string label = LabelName(target[0] == ':' ? target.substr(1) : target);
    // The search starts at the top of the file, so jumps go backwards as well as forwards and the
    // first of two equal labels wins. A label found at index 4 continues at index 5.
    for (size_t i = 0; i < lines_.size(); ++i) {
      std::string text = TrimStart(lines_[i]);
      if (!text.empty() && text[0] == ':' && LabelName(text.substr(1)) == label) {
        next = i + 1;
        return;
      }
    }
    problems_.push_back(path_ + ": label not found: " + label);
    // Without its label the batch file stops here instead of going on with the next line.
    ended_ = true;
  }

  // IF [NOT] EXIST name command, IF [NOT] a==b command, IF [NOT] ERRORLEVEL n command.
  void If(const std::string& text, size_t& next) {
    std::string condition = text;
    bool negate = Upper(FirstWord(condition).first) == "NOT";
    if (negate) condition = FirstWord(condition).second;
    auto [word, rest] = FirstWord(condition);
    bool holds = false;
    std::string command;
    if (Upper(word) == "EXIST") {
      auto [name, after] = FirstWord(rest);
      host::DosSearch search;
      // The name is resolved against the current drive and directory at this moment, so an earlier
      // CD line counts.
      holds = context_.Commands.Disk.FindFirst(FullPath(context_.Commands.Current, name), 0, search);
      command = after;
    } else if (Upper(word) == "ERRORLEVEL") {
      // The level is skipped and holds stays false, so the command runs only after NOT.
      command = FirstWord(rest).second;
    } else {
      size_t equals = condition.find("==");
      if (equals == std::string::npos) return problems_.push_back(path_ + ": IF not understood: " + text);
      // Blanks around the == do not count, but case and quotes do: "a" == "A" is false. The right
      // side ends at its first blank, and the rest is the command.
      std::string left = condition.substr(0, equals);
      while (!left.empty() && (left.back() == ' ' || left.back() == '\t')) left.pop_back();
      auto [right, after] = FirstWord(std::string_view(condition).substr(equals + 2));
      holds = left == right;
      command = after;
    }
    // The command goes back through Execute, so it may be a GOTO, a CALL or another IF.
    if (holds != negate) Execute(command, next);
  }

  void RunLine(const std::string& text, bool call) {
    CommandLine command = ReadCommandLine(text);
    if (command.Program.empty()) return;
    // The command runs to its end before ended_ is set below, so the lines after it are skipped
    // only once it has returned.
    run_(context_, command);
    // A batch file named without CALL takes the place of this one.
    if (!call && IsBatchName(command.Program)) ended_ = true;
  }

  static bool IsBatchName(const std::string& program) {
    std::string name = Upper(LastName(program));
    // The name must be longer than the extension, so .BAT alone does not count.
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".BAT") == 0;
  }

  ProgramContext& context_;
  CommandRun run_;
  std::string path_;
  std::vector<std::string> parameters_;
  std::vector<std::string> lines_;
  std::vector<std::string> problems_;
  // Added to the digit of each parameter; SHIFT only ever raises it.
  size_t shift_ = 0;
  // Tested by the loop in Run before it takes another line.
  bool ended_ = false;
};

}  // namespace

std::vector<std::string> RunBatch(ProgramContext& context, const std::string& path,
                                  const std::vector<std::string>& words, CommandRun run) {
  return Batch(context, path, words, run).Run();
}

}  // namespace kolu::commands
