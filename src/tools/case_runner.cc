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
#include "tools/text_diff.h"

namespace kolu::tools {
namespace {

namespace fs = std::filesystem;

constexpr int kCaseSeconds = 60;

std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

bool IsCase(const fs::path& folder) {
  return fs::is_regular_file(folder / "script") || fs::is_regular_file(folder / "script.path");
}

// The cases a command-line folder stands for: itself, or every case below it, in name order.
void FindCases(const fs::path& folder, std::vector<fs::path>& cases) {
  if (IsCase(folder)) {
    cases.push_back(folder);
    return;
  }
  std::vector<fs::path> subfolders;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_directory()) subfolders.push_back(entry.path());
  }
  std::sort(subfolders.begin(), subfolders.end());
  for (const fs::path& sub : subfolders) FindCases(sub, cases);
}

// The program's own file, to run each case in a process of its own.
std::string SelfPath() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("kolu") : self.string();
}

struct RunResult {
  int ExitCode = -1;
  bool TimedOut = false;
};

// Runs kolu with `args` in `folder`, with the environment of this process without its KOLU_
// settings, plus `settings`; standard input is empty, the outputs go to files in the folder.
RunResult RunKolu(const fs::path& folder, const std::vector<std::string>& args,
                  const std::vector<std::string>& environment, const std::vector<std::string>& settings) {
  std::vector<std::string> env;
  for (const std::string& e : environment) {
    if (e.compare(0, 5, "KOLU_") != 0) env.push_back(e);
  }
  env.insert(env.end(), settings.begin(), settings.end());
  std::vector<char*> envp, argv;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = SelfPath();
  argv.push_back(self.data());
  std::vector<std::string> argsCopy = args;
  for (std::string& a : argsCopy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string out = (folder / "stdout.out").string(), err = (folder / "stderr.out").string();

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

bool LooksBinary(const std::string& bytes) { return bytes.find('\0') != std::string::npos; }

// Text files of the PC-98 side are Shift-JIS; they are shown in UTF-8.
std::string Shown(const std::string& bytes) { return host::SjisToUtf8(bytes); }

class CaseRun {
 public:
  CaseRun(fs::path folder, std::string name, const std::vector<std::string>& environment)
      : folder_(std::move(folder)), name_(std::move(name)), environment_(environment) {}

  /// Runs the case; returns true when everything matched, else prints what differed.
  bool Run() {
    char scratchTemplate[] = "/tmp/kolu-case-XXXXXX";
    if (mkdtemp(scratchTemplate) == nullptr) return Fail("cannot make a scratch folder");
    scratch_ = scratchTemplate;
    bool passed = Prepare() && Execute() && Compare();
    std::error_code ec;
    fs::remove_all(scratch_, ec);
    return passed;
  }

 private:
  bool Fail(const std::string& what) {
    std::printf("FAIL %s: %s\n", name_.c_str(), what.c_str());
    return false;
  }
  void Detail(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (!text.empty() && text.back() != '\n') std::putchar('\n');
  }

  bool Prepare() {
    std::error_code ec;
    // The script: the case's own file, or the one script.path names (from the case folder).
    if (fs::is_regular_file(folder_ / "script")) {
      script_ = fs::absolute(folder_ / "script").lexically_normal().string();
    } else {
      fs::path named = FirstLine(ReadFile(folder_ / "script.path").value_or(""));
      script_ = (named.is_absolute() ? named : fs::absolute(folder_ / named)).lexically_normal().string();
      if (!fs::is_regular_file(script_)) return Fail("script.path names no file: " + script_);
    }
    if (fs::is_directory(folder_ / "drives")) {
      fs::copy(folder_ / "drives", scratch_ / "drives", fs::copy_options::recursive, ec);
      if (ec) return Fail("cannot copy the drives: " + ec.message());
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
    // The text file: the case's own, copied; or the name text.path gives (a DOS path on a drive).
    if (fs::is_regular_file(folder_ / "text.path")) {
      textArgument_ = FirstLine(ReadFile(folder_ / "text.path").value_or(""));
    } else {
      textArgument_ = (scratch_ / "text").string();
      if (fs::is_regular_file(folder_ / "text")) fs::copy_file(folder_ / "text", textArgument_, ec);
      else std::ofstream(textArgument_, std::ios::binary);
      if (ec) return Fail("cannot copy the text file: " + ec.message());
    }
    std::string keys = ReadFile(folder_ / "keys").value_or("");
    for (char& c : keys) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    settings_.push_back("KOLU_KEYS=" + keys);
    // Further variables, one NAME=value a line; $CASE stands for the scratch folder.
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
    settings_.push_back("KOLU_SCREEN=" + (scratch_ / "screen.out").string());
    if (fs::is_directory(folder_ / "screens"))
      settings_.push_back("KOLU_SCREENS=" + (scratch_ / "screens.out").string());
    return true;
  }

  bool Execute() {
    result_ = RunKolu(scratch_, {script_, textArgument_}, environment_, settings_);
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
    if (auto want = ReadFile(folder_ / "screen")) {
      const std::string got = ReadFile(scratch_ / "screen.out").value_or("");
      if (got != *want) {
        differences.push_back("the last screen differs");
        details += UnifiedDiff(*want, got, "screen", "run");
      }
    }
    if (fs::is_directory(folder_ / "screens")) CompareScreens(differences, details);
    if (auto want = ReadFile(folder_ / "text.expected")) {
      // A text file named by a DOS path is read where the run found it: on its drive.
      const host::DiskPath named = host::DiskPath::CommandLine(textArgument_);
      const fs::path textFile =
          fs::path(textArgument_).is_absolute() ? fs::path(textArgument_) : scratch_ / textArgument_;
      std::string got;
      if (named.IsHost()) {
        got = ReadFile(textFile).value_or("");
      } else if (std::unique_ptr<host::Disk> disk = DriveDisk(host::DriveIndex(named.Text()))) {
        got = ReadOnDisk(*disk, named).value_or("");
      }
      if (got != *want) {
        differences.push_back("the text file differs");
        details += UnifiedDiff(Shown(*want), Shown(got), "text.expected", "run");
      }
    }
    if (fs::is_directory(folder_ / "drives.expected")) CompareDrives(differences, details);
    if (differences.empty()) return true;
    std::string line;
    for (const std::string& d : differences) line += (line.empty() ? "" : "; ") + d;
    Fail(line);
    Detail(details);
    return false;
  }

  void CompareScreens(std::vector<std::string>& differences, std::string& details) {
    std::vector<std::string> want;
    std::error_code ec;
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
      if (size_t at = index.find(number + " "); at != std::string::npos) {
        where = " (" + index.substr(at + number.size() + 1, index.find('\n', at) - at - number.size() - 1) + ")";
      }
      differences.push_back("screen " + number + where + (g ? " differs" : " is missing"));
      if (g) details += UnifiedDiff(w, *g, "screens/" + name, "run");
    }
  }

  // Every file below drives.expected must be on the drives with the same bytes; the rest of
  // the drives is not looked at.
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
    if (!differ.empty()) differences.push_back("files differ: " + list(differ));
    if (!missing.empty()) differences.push_back("missing on the drives: " + list(missing));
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
  const std::vector<std::string>& environment_;
  RunResult result_;
  /// The case's drives: a folder or an image file for each letter (empty where none).
  host::DriveFolders folders_;
  std::array<bool, 26> image_{};
};

}  // namespace

int TestMode(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
  if (args.empty()) {
    std::fprintf(stderr, "Usage: kolu --test CASE...\n");
    return 64;
  }
  std::vector<fs::path> cases;
  for (const std::string& arg : args) {
    if (!fs::is_directory(arg)) {
      std::fprintf(stderr, "kolu --test: %s is no folder\n", arg.c_str());
      return 66;
    }
    const size_t before = cases.size();
    FindCases(arg, cases);
    if (cases.size() == before) {
      std::fprintf(stderr, "kolu --test: no case in %s (a case folder holds script or script.path)\n", arg.c_str());
      return 66;
    }
  }
  int passed = 0, failed = 0;
  for (const fs::path& folder : cases) {
    std::string name = folder.lexically_normal().string();
    if (name == "." || name == "./") name = fs::current_path().filename().string();
    if (CaseRun(folder, name, environment).Run()) ++passed;
    else ++failed;
    std::fflush(stdout);
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace kolu::tools
