#include "tools/case_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "host/disk/dos_names.h"
#include "host/disk/posix_disk.h"
#include "host/image/image_disk.h"
#include "host/text/charset.h"
#include "tools/case_tables.h"
#include "tools/text_diff.h"

namespace kolu::tools {
namespace {

namespace fs = std::filesystem;

// Real time allowed for one child, after which RunKolu kills it.
constexpr int kCaseSeconds = 60;

// A nullopt means the file could not be opened, which Compare must tell from an empty file:
// without a "screen" file the screen goes unchecked, while an empty one demands an empty dump or
// none. Binary mode keeps the bytes as they are, so a difference in line ends counts.
std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Without a newline, find gives npos and substr takes the whole text. Spaces and carriage returns
// at the end go too, so "T.TXT \r\nnote" gives "T.TXT".
std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

bool IsCase(const fs::path& folder) {
  for (const char* file : {"script", "script.utf8", "script.path", "args"})
    if (fs::is_regular_file(folder / file)) return true;
  return false;
}

/// How the runner runs the cases.
struct Runner {
  /// The environment the cases start from (the caller's, without its KOLU_ settings).
  std::vector<std::string> Environment;
  /// The program that runs each case: this one, or the one --program names (a wrapper of it).
  std::string Program;
  /// --whole-drives: drives.expected/ is the whole of the drives, not only what must be there.
  bool WholeDrives = false;
  /// Where the rows of the tables are written out as case folders; removed at the end.
  fs::path Rows;
};

struct Case {
  fs::path Folder;
  std::string Name;
};

std::string NameOf(const fs::path& path) {
  std::string name = path.lexically_normal().string();
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  return name;
}

// The rows of a table (all, or only `row`), written out below the runner's folder for rows.
bool AddTable(Runner& runner, const fs::path& table, const std::string& row, std::vector<Case>& cases,
              std::string& error) {
  const fs::path stem = fs::path(table).replace_extension();
  const fs::path out = runner.Rows / std::to_string(cases.size());
  const CaseTable read = ReadCaseTable(table, out, row);
  if (!read.Error.empty()) {
    error = read.Error;
    return false;
  }
  for (const std::string& name : read.Rows)
    if (row.empty() || name == row) cases.push_back({out / name, NameOf(stem / name)});
  return true;
}

// The cases a command-line name stands for: a case folder; a folder, for every case and every
// table row below it, in name order; a table NAME.cases, for its rows; or NAME/ROW, for one row.
bool FindCases(Runner& runner, const fs::path& given, std::vector<Case>& cases, std::string& error) {
  if (fs::is_directory(given)) {
    if (IsCase(given)) {
      cases.push_back({given, NameOf(given)});
      return true;
    }
    std::vector<fs::path> entries;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(given, ec)) {
      if (entry.is_directory() || entry.path().extension() == ".cases") entries.push_back(entry.path());
    }
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries)
      if (!FindCases(runner, entry, cases, error)) return false;
    return true;
  }
  if (given.extension() == ".cases" && fs::is_regular_file(given)) return AddTable(runner, given, "", cases, error);
  const fs::path table = fs::path(given.parent_path()).replace_extension(".cases");
  if (!given.parent_path().empty() && fs::is_regular_file(table)) {
    const size_t before = cases.size();
    if (!AddTable(runner, table, given.filename().string(), cases, error)) return false;
    if (cases.size() == before) error = "no row " + given.filename().string() + " in " + table.string();
    return cases.size() != before;
  }
  error = given.string() + " is no folder";
  return false;
}

// The program's own file, to run each case in a process of its own.
std::string SelfPath() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("kolu") : self.string();
}

struct RunResult {
  // Stays -1 when the fork or the wait failed or the run was killed for its time; a child that
  // ended by itself gives 0 or more.
  int ExitCode = -1;
  bool TimedOut = false;
};

// The environment of a case: the runner's, without its KOLU_ settings, then `settings`, a later
// one of the same name in the place of an earlier.
std::vector<std::string> CaseEnvironment(const Runner& runner, const std::vector<std::string>& settings) {
  std::vector<std::string> env;
  for (const std::string& e : runner.Environment) {
    if (e.compare(0, 5, "KOLU_") != 0) env.push_back(e);
  }
  for (const std::string& setting : settings) {
    const std::string name = setting.substr(0, setting.find('=') + 1);
    std::erase_if(env, [&name](const std::string& e) { return e.compare(0, name.size(), name) == 0; });
    env.push_back(setting);
  }
  return env;
}

// Runs `program` with `args` in `folder`, in `env`; standard input is empty, the outputs go to
// the files `out` and `err`.
RunResult RunProgram(const fs::path& folder, const std::string& program, const std::vector<std::string>& args,
                     std::vector<std::string> env, const fs::path& outPath, const fs::path& errPath) {
  std::vector<char*> envp, argv;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = program;
  argv.push_back(self.data());
  std::vector<std::string> argsCopy = args;
  for (std::string& a : argsCopy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string out = outPath.string(), err = errPath.string();

  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    int in = open("/dev/null", O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0) _exit(127);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    setsid();  // no controlling terminal: the case never draws on the tester's screen
    execve(self.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  RunResult result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kCaseSeconds);
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) return result;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      result.TimedOut = true;
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// The whole file `path` names on `disk`, or nothing when it cannot be read.
std::optional<std::string> ReadOnDisk(host::Disk& disk, const host::DiskPath& path) {
  host::OpenResult file = disk.Open(path, host::OpenMode::kRead);
  if (!file.File) return std::nullopt;
  std::string content;
  char buffer[65536];
  for (;;) {
    const host::IoResult got = file.File->Read(buffer, sizeof buffer);
    if (!got.Ok()) return std::nullopt;
    if (got.Count == 0) return content;
    content.append(buffer, static_cast<size_t>(got.Count));
  }
}

// A relative host path as a DOS path from a drive's root: "C:\DIR\FILE".
std::string DosPathOf(char letter, const fs::path& relative) {
  std::string path = std::string(1, letter) + ":";
  for (const fs::path& part : relative) path += "\\" + host::Utf8ToSjis(part.string());
  return relative.empty() ? path + "\\" : path;
}

// A zero byte anywhere is the whole test; CompareDrives then prints one line instead of a diff.
bool LooksBinary(const std::string& bytes) { return bytes.find('\0') != std::string::npos; }

// Text files of the PC-98 side are Shift-JIS; they are shown in UTF-8.
std::string Shown(const std::string& bytes) { return host::SjisToUtf8(bytes); }

class CaseRun {
 public:
  CaseRun(fs::path folder, std::string name, const Runner& runner)
      : folder_(std::move(folder)), name_(std::move(name)), runner_(runner) {}

  /// Runs the case; returns true when everything matched, else prints what differed.
  bool Run() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char scratchTemplate[] = "/tmp/kolu-case-XXXXXX";
    if (mkdtemp(scratchTemplate) == nullptr) return Fail("cannot make a scratch folder");
    scratch_ = scratchTemplate;
    // The first step that fails stops the rest but not the removal below. Since the outputs are
    // then gone, each step has to print its findings before it returns.
    bool passed = Prepare() && Execute() && Compare();
    std::error_code ec;
    fs::remove_all(scratch_, ec);
    return passed;
  }

 private:
  // The result is always false, so a step can report and give up in one return statement.
  bool Fail(const std::string& what) {
    std::printf("FAIL %s: %s\n", name_.c_str(), what.c_str());
    return false;
  }
  void Detail(const std::string& text) {
    // Written by length, so a zero byte in a diff does not cut the text short.
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (!text.empty() && text.back() != '\n') std::putchar('\n');
  }

  // The case's file NAME, or NAME.utf8 converted to Shift-JIS, as the PC-98 side reads it.
  std::optional<std::string> CaseFile(const std::string& name) const {
    if (auto utf8 = ReadFile(folder_ / (name + ".utf8"))) return host::Utf8ToSjis(*utf8);
    return ReadFile(folder_ / name);
  }

  static bool WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
  }

  // A shell snippet of the case (setup, check), run in the scratch folder; its output is kept.
  bool RunSnippet(const std::string& name) {
    if (!fs::is_regular_file(folder_ / name)) return true;
    const fs::path out = scratch_ / (name + ".snippet.out");
    const RunResult r = RunProgram(scratch_, "/bin/bash", {fs::absolute(folder_ / name).string()},
                                   CaseEnvironment(runner_, {"CASE=" + scratch_.string()}), out, out);
    snippetOutput_ = ReadFile(out).value_or("");
    std::error_code ec;
    fs::remove(out, ec);
    return !r.TimedOut && r.ExitCode == 0;
  }

  bool Prepare() {
    std::error_code ec;
    // The script: the case's own file (or its UTF-8 form), named `script` in the scratch
    // folder; or the one script.path names (from the case folder). A case with `args` names its
    // files itself.
    if (std::optional<std::string> own = CaseFile("script")) {
      if (!WriteBytes(scratch_ / "script", *own)) return Fail("cannot write the script");
      script_ = "script";
    } else if (fs::is_regular_file(folder_ / "script.path")) {
      fs::path named = FirstLine(ReadFile(folder_ / "script.path").value_or(""));
      script_ = (named.is_absolute() ? named : fs::absolute(folder_ / named)).lexically_normal().string();
      if (!fs::is_regular_file(script_)) return Fail("script.path names no file: " + script_);
    }
    if (fs::is_directory(folder_ / "drives")) {
      fs::copy(folder_ / "drives", scratch_ / "drives", fs::copy_options::recursive, ec);
      if (ec) return Fail("cannot copy the drives: " + ec.message());
      // Files named .keep hold a folder that would be empty; they are no part of the drive.
      std::vector<fs::path> keeps;
      for (const auto& entry : fs::recursive_directory_iterator(scratch_ / "drives", ec))
        if (entry.path().filename() == ".keep") keeps.push_back(entry.path());
      for (const fs::path& keep : keeps) fs::remove(keep, ec);
      for (const auto& entry : fs::directory_iterator(scratch_ / "drives")) {
        // A folder named by a letter is that drive; so is a disk image named by one (C.HDI).
        const bool folder = entry.is_directory();
        const std::string letter = (folder ? entry.path().filename() : entry.path().stem()).string();
        if (letter.size() != 1 || !std::isalpha(static_cast<unsigned char>(letter[0]))) continue;
        if (!folder && (!entry.is_regular_file() || entry.path().extension().empty())) continue;
        const int drive = std::toupper(static_cast<unsigned char>(letter[0])) - 'A';
        if (!folders_[drive].empty())
          return Fail("drives/ holds drive " + std::string(1, static_cast<char>('A' + drive)) + ": twice");
        folders_[drive] = entry.path().string();
        image_[drive] = !folder;
        settings_.push_back("KOLU_DRIVE_" + std::string(1, static_cast<char>('A' + drive)) + "=" +
                            entry.path().string());
      }
    }
    // The text file: the case's own (or its UTF-8 form), copied as `text`; or the name text.path
    // gives (a DOS path on a drive).
    if (fs::is_regular_file(folder_ / "text.path")) {
      textArgument_ = FirstLine(ReadFile(folder_ / "text.path").value_or(""));
    } else {
      textArgument_ = "text";
      if (!WriteBytes(scratch_ / "text", CaseFile("text").value_or(""))) return Fail("cannot write the text file");
    }
    std::string keys = ReadFile(folder_ / "keys").value_or("");
    for (char& c : keys) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    // no-key-script: the keys come from standard input (empty), as in a run given no key script.
    if (!fs::exists(folder_ / "no-key-script")) settings_.push_back("KOLU_KEYS=" + keys);
    settings_.push_back("KOLU_SCREEN=" + (scratch_ / "screen.out").string());
    if (fs::is_regular_file(folder_ / "vram")) settings_.push_back("KOLU_VRAM=" + (scratch_ / "vram.out").string());
    if (fs::is_directory(folder_ / "screens"))
      settings_.push_back("KOLU_SCREENS=" + (scratch_ / "screens.out").string());
    // Further variables, one NAME=value a line; $CASE stands for the scratch folder. They win
    // over the runner's own.
    std::string env = ReadFile(folder_ / "env").value_or("");
    for (size_t pos = 0; pos < env.size();) {
      size_t end = std::min(env.find('\n', pos), env.size());
      std::string line = env.substr(pos, end - pos);
      pos = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find('=') == std::string::npos) continue;
      for (size_t at; (at = line.find("$CASE")) != std::string::npos;) line.replace(at, 5, scratch_.string());
      settings_.push_back(line);
    }
    if (!RunSnippet("setup")) return Fail("setup failed: " + FirstLine(snippetOutput_));
    return true;
  }

  // The words of `args` (blanks part them), or the script and the text file.
  std::vector<std::string> Arguments() const {
    std::optional<std::string> given = ReadFile(folder_ / "args");
    if (!given) return {script_, textArgument_};
    std::vector<std::string> words;
    std::string word;
    for (char c : *given + " ") {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        if (!word.empty()) words.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    return words;
  }

  bool Execute() {
    result_ = RunProgram(scratch_, runner_.Program, Arguments(), CaseEnvironment(runner_, settings_),
                         scratch_ / "stdout.out", scratch_ / "stderr.out");
    if (result_.TimedOut) return Fail("the run did not end within " + std::to_string(kCaseSeconds) + " seconds");
    return true;
  }

  bool Compare() {
    std::vector<std::string> differences;
    std::string details;
    int wantExit = 0;
    if (auto text = ReadFile(folder_ / "exit")) wantExit = std::atoi(FirstLine(*text).c_str());
    if (result_.ExitCode != wantExit) {
      std::string why = "exit code " + std::to_string(result_.ExitCode) + ", expected " + std::to_string(wantExit);
      const std::string err = FirstLine(ReadFile(scratch_ / "stderr.out").value_or(""));
      if (!err.empty()) why += " (" + err + ")";
      differences.push_back(why);
    }
    const std::string wantOutput = ReadFile(folder_ / "output").value_or("");
    const std::string output = ReadFile(scratch_ / "stdout.out").value_or("");
    if (output != wantOutput) {
      differences.push_back("standard output differs");
      details += UnifiedDiff(wantOutput, output, "output", "run");
    }
    if (auto want = ReadFile(folder_ / "stderr")) {
      const std::string got = ReadFile(scratch_ / "stderr.out").value_or("");
      if (got != *want) {
        differences.push_back("standard error differs");
        details += UnifiedDiff(*want, got, "stderr", "run");
      }
    }
    if (auto want = ReadFile(folder_ / "screen")) {
      const std::string got = ReadFile(scratch_ / "screen.out").value_or("");
      if (got != *want) {
        differences.push_back("the last screen differs");
        details += UnifiedDiff(*want, got, "screen", "run");
      }
    }
    if (auto want = ReadFile(folder_ / "vram")) {
      if (ReadFile(scratch_ / "vram.out").value_or("") != *want) differences.push_back("the text planes differ");
    }
    if (fs::is_directory(folder_ / "screens")) CompareScreens(differences, details);
    if (auto want = CaseFile("text.expected")) {
      // A text file named by a DOS path is read where the run found it: on its drive.
      const host::DiskPath named = host::DiskPath::CommandLine(textArgument_);
      std::string got;
      if (named.IsHost()) {
        got = ReadFile(TextFileOnHost()).value_or("");
      } else if (std::unique_ptr<host::Disk> disk = DriveDisk(host::DriveIndex(named.Text()))) {
        got = ReadOnDisk(*disk, named).value_or("");
      }
      if (got != *want) {
        differences.push_back("the text file differs");
        details += UnifiedDiff(Shown(*want), Shown(got), "text.expected", "run");
      }
    }
    if (fs::is_directory(folder_ / "drives.expected")) CompareDrives(differences, details);
    if (differences.empty() && !RunSnippet("check")) {
      differences.push_back("check failed");
      details += snippetOutput_;
    }
    if (differences.empty()) return true;
    std::string line;
    for (const std::string& d : differences) line += (line.empty() ? "" : "; ") + d;
    Fail(line);
    Detail(details);
    return false;
  }

  // Where the text file of the run lies on the host: the name the command line gave it, from
  // the scratch folder.
  fs::path TextFileOnHost() const {
    const fs::path given(textArgument_);
    return given.is_absolute() ? given : scratch_ / given;
  }

  void CompareScreens(std::vector<std::string>& differences, std::string& details) {
    std::vector<std::string> want;
    std::error_code ec;
    // The expected names lead the comparison, so an extra dump from the run is noticed only
    // through the index.
    for (const auto& e : fs::directory_iterator(folder_ / "screens", ec)) {
      if (e.path().extension() == ".txt" && e.path().filename() != "index.txt")
        want.push_back(e.path().filename().string());
    }
    std::sort(want.begin(), want.end());
    // With the index expected too, the run must make the same dumps at the same key waits.
    if (auto wantIndex = ReadFile(folder_ / "screens" / "index.txt")) {
      const std::string gotIndex = ReadFile(scratch_ / "screens.out" / "index.txt").value_or("");
      if (gotIndex != *wantIndex) {
        differences.push_back("the screens' index differs");
        details += UnifiedDiff(*wantIndex, gotIndex, "screens/index.txt", "run");
      }
    }
    const std::string index = ReadFile(scratch_ / "screens.out" / "index.txt").value_or("");
    for (const std::string& name : want) {
      const std::string w = ReadFile(folder_ / "screens" / name).value_or("");
      const std::optional<std::string> g = ReadFile(scratch_ / "screens.out" / name);
      if (g && *g == w) continue;
      const std::string number = name.substr(0, name.find('.'));
      std::string where;
      // The index adds a description to the message: for 003.txt, an index line "003 key wait"
      // gives " (key wait)". Without a match the number stands alone.
      if (size_t at = index.find(number + " "); at != std::string::npos) {
        where = " (" + index.substr(at + number.size() + 1, index.find('\n', at) - at - number.size() - 1) + ")";
      }
      differences.push_back("screen " + number + where + (g ? " differs" : " is missing"));
      if (g) details += UnifiedDiff(w, *g, "screens/" + name, "run");
    }
  }

  // Every file below drives.expected must be on the drives with the same bytes; the rest of
  // the drives is not looked at, unless the runner takes drives.expected as the whole of them.
  void CompareDrives(std::vector<std::string>& differences, std::string& details) {
    const fs::path want = folder_ / "drives.expected", got = scratch_ / "drives";
    std::vector<std::string> missing, differ;
    std::error_code ec;
    // The drives that are images are read through their filesystems, each opened once.
    std::array<std::unique_ptr<host::Disk>, 26> images;
    for (const auto& e : fs::recursive_directory_iterator(want, ec)) {
      const fs::path rel = e.path().lexically_relative(want);
      const fs::path other = got / rel;
      const std::string top = rel.begin()->string();
      const int drive = top.size() == 1 && std::isalpha(static_cast<unsigned char>(top[0]))
                            ? std::toupper(static_cast<unsigned char>(top[0])) - 'A'
                            : -1;
      if (drive >= 0 && image_[drive]) {
        if (!images[drive]) images[drive] = DriveDisk(drive);
        const fs::path inside = rel.lexically_relative(top);
        const host::DiskPath path(DosPathOf(static_cast<char>('A' + drive), inside == "." ? fs::path() : inside));
        if (e.is_directory()) {
          const host::StampResult stamp = images[drive] ? images[drive]->Stamp(path) : host::StampResult{{}, ENOENT};
          if (!stamp.Ok()) missing.push_back(rel.string() + "/");
          continue;
        }
        if (rel.filename() == ".keep") continue;
        const std::optional<std::string> g = images[drive] ? ReadOnDisk(*images[drive], path) : std::nullopt;
        if (!g) {
          missing.push_back(rel.string());
          continue;
        }
        CompareFile(e.path(), rel, *g, differ, details);
        continue;
      }
      if (e.is_directory()) {
        if (!fs::is_directory(other)) missing.push_back(rel.string() + "/");
        continue;
      }
      if (rel.filename() == ".keep") continue;
      const std::optional<std::string> g = ReadFile(other);
      if (!g || fs::is_directory(other)) {
        missing.push_back(rel.string());
        continue;
      }
      CompareFile(e.path(), rel, *g, differ, details);
    }
    auto list = [](const std::vector<std::string>& names) {
      std::string text;
      for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
      return text;
    };
    std::vector<std::string> extra;
    if (runner_.WholeDrives) {
      for (const auto& e : fs::recursive_directory_iterator(got, ec)) {
        const fs::path rel = e.path().lexically_relative(got);
        // An image drive's file is the drive itself; what it holds is compared above.
        const std::string first = rel.begin()->string();
        const bool imageFile = first.size() > 1 && std::isalpha(static_cast<unsigned char>(first[0])) &&
                               first[1] == '.' && image_[std::toupper(static_cast<unsigned char>(first[0])) - 'A'];
        if (imageFile) continue;
        if (!fs::exists(fs::symlink_status(want / rel))) extra.push_back(rel.string() + (e.is_directory() ? "/" : ""));
      }
      std::sort(extra.begin(), extra.end());
    }
    if (!differ.empty()) differences.push_back("files differ: " + list(differ));
    if (!missing.empty()) differences.push_back("missing on the drives: " + list(missing));
    if (!extra.empty()) differences.push_back("not expected on the drives: " + list(extra));
  }

  // One expected file against what the drive holds.
  void CompareFile(const fs::path& expected, const fs::path& rel, const std::string& got,
                   std::vector<std::string>& differ, std::string& details) {
    const std::string w = ReadFile(expected).value_or("");
    if (w == got) return;
    differ.push_back(rel.string());
    if (LooksBinary(w) || LooksBinary(got)) details += "binary file " + rel.string() + " differs\n";
    else details += UnifiedDiff(Shown(w), Shown(got), "drives.expected/" + rel.string(), "drives/" + rel.string());
  }

  // A disk that reads the case's drive (0 for A:) after the run: its folder, or its image;
  // nullptr when the case has no such drive or its image cannot be opened.
  std::unique_ptr<host::Disk> DriveDisk(int drive) {
    if (drive < 0 || drive >= 26 || folders_[drive].empty()) return nullptr;
    if (!image_[drive]) return std::make_unique<host::PosixDisk>(folders_);
    std::string error;
    return host::image::ImageDisk::Open(folders_[drive], error);
  }

  fs::path folder_;
  std::string name_;
  fs::path scratch_;
  std::string script_;
  std::string textArgument_;
  std::vector<std::string> settings_;
  const Runner& runner_;
  std::string snippetOutput_;
  RunResult result_;
  /// The case's drives: a folder or an image file for each letter (empty where none).
  host::DriveFolders folders_;
  std::array<bool, 26> image_{};
};

}  // namespace

int TestMode(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
  Runner runner;
  runner.Environment = environment;
  runner.Program = SelfPath();
  size_t first = 0;
  for (; first < args.size() && args[first].rfind("--", 0) == 0; ++first) {
    if (args[first] == "--whole-drives") {
      runner.WholeDrives = true;
    } else if (args[first] == "--program" && first + 1 < args.size()) {
      runner.Program = args[++first];
    } else {
      std::fprintf(stderr, "kolu --test: unknown option %s\n", args[first].c_str());
      return 64;
    }
  }
  if (first == args.size()) {
    std::fprintf(stderr, "Usage: kolu --test [--whole-drives] [--program FILE] CASE...\n");
    return 64;
  }
  char rowsTemplate[] = "/tmp/kolu-case-rows-XXXXXX";
  if (mkdtemp(rowsTemplate) == nullptr) {
    std::fprintf(stderr, "kolu --test: cannot make a scratch folder: %s\n", std::strerror(errno));
    return 73;
  }
  runner.Rows = rowsTemplate;
  struct RemoveRows {
    fs::path Folder;
    ~RemoveRows() {
      std::error_code ec;
      fs::remove_all(Folder, ec);
    }
  } removeRows{runner.Rows};
  std::vector<Case> cases;
  for (size_t i = first; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const size_t before = cases.size();
    std::string error;
    if (!FindCases(runner, arg, cases, error)) {
      std::fprintf(stderr, "kolu --test: %s\n", error.c_str());
      return 66;
    }
    if (cases.size() == before) {
      std::fprintf(stderr, "kolu --test: no case in %s (a case folder holds script or script.path)\n", arg.c_str());
      return 66;
    }
  }
  int passed = 0, failed = 0;
  for (const Case& one : cases) {
    std::string name = one.Name;
    if (name == "." || name == "./") name = fs::current_path().filename().string();
    if (CaseRun(one.Folder, name, runner).Run()) ++passed;
    else ++failed;
    std::fflush(stdout);
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace kolu::tools
