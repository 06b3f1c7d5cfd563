#include "commands/batch.h"

#include <charconv>

#include "commands/command_line.h"
#include "commands/full_path.h"
#include "host/disk/disk.h"
#include "host/disk/dos_names.h"
#include "host/dos_console.h"
#include "host/text/charset.h"

namespace kolu::commands {
namespace {

// Reads the line that starts at `offset` of the file, opened anew: CR LF or LF ends it, the
// end-of-file mark (1Ah) ends the file. Keeps kBatchLineBytes bytes of a longer line and passes
// over the rest. False when no line is left (the end, or the file is gone); `offset` moves past
// the line.
bool ReadLineAt(host::Disk& disk, const std::string& path, int64_t& offset, std::string& line) {
  line.clear();
  host::OpenResult file = disk.Open(path, host::OpenMode::kRead);
  if (!file.File || !file.File->Seek(offset, host::SeekFrom::kStart).Ok()) return false;
  char buffer[1024];
  bool any = false;
  for (;;) {
    host::IoResult got = file.File->Read(buffer, sizeof buffer);
    if (!got.Ok() || got.Count == 0) return any;
    for (int64_t i = 0; i < got.Count; ++i) {
      const char c = buffer[i];
      if (c == '\x1a') return any;
      any = true;
      ++offset;
      if (c == '\n') {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
      }
      if (line.size() < kBatchLineBytes) line += c;
    }
  }
}

std::string TrimStart(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  return std::string(text.substr(start));
}

// %0 to %9 replaced by the batch file's words from `shift` on, %NAME% by the variable SET gave
// (nothing when it has none), %% by %.
std::string Substitute(std::string_view line, const std::vector<std::string>& parameters, size_t shift,
                       const Session& session) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(line[i]);
    if (host::IsSjisLead(c) && i + 1 < line.size()) {
      out.append(line.substr(i++, 2));
    } else if (c == '%' && i + 1 < line.size() && line[i + 1] == '%') {
      out += '%';
      ++i;
    } else if (c == '%' && i + 1 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '9') {
      size_t n = shift + static_cast<size_t>(line[++i] - '0');
      if (n < parameters.size()) out += parameters[n];
    } else if (size_t close = line.find('%', i + 1); c == '%' && close != std::string_view::npos && close > i + 1) {
      if (const std::string* value = SetVariable(session, line.substr(i + 1, close - i - 1))) out += *value;
      i = close;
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
  end = std::min(end, trimmed.size());
  return {trimmed.substr(0, end), TrimStart(std::string_view(trimmed).substr(end))};
}

std::string LabelName(std::string_view text) { return Upper(FirstWord(text).first.substr(0, 8)); }

class Batch {
 public:
  Batch(ProgramContext& context, std::string path, const std::vector<std::string>& words, CommandRun run)
      : context_(context), session_(context.Commands.Shared), run_(run), path_(std::move(path)) {
    parameters_.push_back(path_);
    parameters_.insert(parameters_.end(), words.begin(), words.end());
  }

  std::vector<std::string> Run() {
    host::DosSearch search;
    if (!context_.Commands.Disk.FindFirst(path_, 0, search)) return {path_ + ": batch file not found"};
    if (context_.BatchDepth >= kBatchDepthLimit) return {path_ + ": batch files call each other too deep"};
    ++context_.BatchDepth;
    std::string line;
    while (!ended_ && Spend() && ReadLineAt(context_.Commands.Disk, path_, next_, line)) {
      std::string text = TrimStart(line);
      const bool quiet = !text.empty() && text[0] == '@';
      if (quiet) text = TrimStart(std::string_view(text).substr(1));
      if (text.empty() || text[0] == ':') continue;
      text = Substitute(text, parameters_, shift_, session_);
      if (session_.Echo && !quiet) ShowLine(text);
      Execute(text);
    }
    --context_.BatchDepth;
    return problems_;
  }

 private:
  // Takes one line from the budget of the EXEC; false when it is spent (said once).
  bool Spend() {
    if (session_.BatchLinesLeft > 0) {
      --session_.BatchLinesLeft;
      return true;
    }
    if (!session_.BatchLinesSpent)
      problems_.push_back(path_ + ": stopped after " + std::to_string(kBatchLineLimit) + " lines");
    session_.BatchLinesSpent = true;
    return false;
  }

  // With ECHO ON the command processor shows each line after an empty line and its prompt (the
  // current drive and ">").
  void ShowLine(const std::string& text) {
    const std::string drive = FullPath(context_.Commands.Current, "").substr(0, 1);
    context_.Commands.Console.Write("\r\n" + drive + ">" + text + "\r\n");
  }

  // One line of the batch file, its parameters already in place.
  void Execute(const std::string& text) {
    auto [word, rest] = FirstWord(text);
    std::string upper = Upper(word);
    if (upper == "REM") return;
    if (upper == "ECHO" && (Upper(rest) == "OFF" || Upper(rest) == "ON"))
      return void(session_.Echo = Upper(rest) == "ON");
    if (upper == "GOTO") return Goto(rest);
    if (upper == "SHIFT") return void(++shift_);
    if (upper == "IF") return If(rest);
    if (upper == "CALL") return RunLine(rest, true);
    RunLine(text, false);
  }

  // Reads the file from its start for the label; the lines read are taken from the budget.
  void Goto(const std::string& target) {
    std::string label = LabelName(!target.empty() && target[0] == ':' ? target.substr(1) : target);
    int64_t offset = 0;
    std::string line;
    while (Spend() && ReadLineAt(context_.Commands.Disk, path_, offset, line)) {
      std::string text = TrimStart(line);
      if (!text.empty() && text[0] == ':' && LabelName(text.substr(1)) == label) {
        next_ = offset;
        return;
      }
    }
    if (!session_.BatchLinesSpent) problems_.push_back(path_ + ": label not found: " + label);
    ended_ = true;
  }

  // IF [NOT] EXIST name command, IF [NOT] a==b command, IF [NOT] ERRORLEVEL n command.
  void If(const std::string& text) {
    std::string condition = text;
    bool negate = Upper(FirstWord(condition).first) == "NOT";
    if (negate) condition = FirstWord(condition).second;
    auto [word, rest] = FirstWord(condition);
    bool holds = false;
    std::string command;
    if (Upper(word) == "EXIST") {
      auto [name, after] = FirstWord(rest);
      host::DosSearch search;
      holds = context_.Commands.Disk.FindFirst(FullPath(context_.Commands.Current, name), 0, search);
      command = after;
    } else if (Upper(word) == "ERRORLEVEL") {
      auto [number, after] = FirstWord(rest);
      int level = 0;
      auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), level);
      if (error != std::errc() || end != number.data() + number.size())
        return problems_.push_back(path_ + ": IF not understood: " + text);
      holds = session_.ErrorLevel >= level;
      command = after;
    } else {
      size_t equals = condition.find("==");
      if (equals == std::string::npos) return problems_.push_back(path_ + ": IF not understood: " + text);
      std::string left = condition.substr(0, equals);
      while (!left.empty() && (left.back() == ' ' || left.back() == '\t')) left.pop_back();
      auto [right, after] = FirstWord(std::string_view(condition).substr(equals + 2));
      holds = left == right;
      command = after;
    }
    if (holds != negate) Execute(command);
  }

  void RunLine(const std::string& text, bool call) {
    CommandLine command = ReadCommandLine(text);
    if (command.Program.empty()) return;
    run_(context_, command);
    // A batch file named without CALL takes the place of this one.
    if (!call && IsBatchName(command.Program)) ended_ = true;
  }

  static bool IsBatchName(const std::string& program) {
    std::string name = Upper(LastName(program));
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".BAT") == 0;
  }

  ProgramContext& context_;
  Session& session_;
  CommandRun run_;
  std::string path_;
  std::vector<std::string> parameters_;
  std::vector<std::string> problems_;
  int64_t next_ = 0;  // where the next line starts
  size_t shift_ = 0;
  bool ended_ = false;
};

}  // namespace

std::vector<std::string> RunBatch(ProgramContext& context, const std::string& path,
                                  const std::vector<std::string>& words, CommandRun run) {
  return Batch(context, path, words, run).Run();
}

std::vector<std::string> ReadBatchLines(host::Disk& disk, const std::string& path, size_t limit) {
  std::vector<std::string> lines;
  int64_t offset = 0;
  std::string line;
  while (lines.size() < limit && ReadLineAt(disk, path, offset, line)) lines.push_back(line);
  return lines;
}

}  // namespace kolu::commands
