/*
 * Splits a subcommand's words into options and plain words, opens the image it names, words the
 * faults and puts the changes in place. A subcommand calls ReadWords first and looks at Help and
 * Error before it uses the rest, then opens the image with OpenDrive or OpenStore, which print the
 * fault themselves and leave the exit code in `exit`. Changes made through a drive are put in
 * place by CommitDrive, so a subcommand that returns early leaves them uncommitted. Text from an
 * image passes through Shown, which turns Shift-JIS into UTF-8 and escapes control bytes.
 */
#include "tools/image_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/text/charset.h"

namespace kolu::tools {
namespace {

// The messages of the image code begin with the run's name; kolu-image puts its own.
std::string WithoutRunName(std::string line) {
  if (line.rfind("kolu: ", 0) == 0) line.erase(0, 6);
  return line;
}

}  // namespace

bool CommandWords::HasFlag(std::string_view flag) const {
  for (const std::string& f : Flags)
    if (f == flag) return true;
  return false;
}

// The first value given wins when an option is repeated. An empty result means either that the
// option is missing or that its value was empty, as in "--name=".
std::string CommandWords::Value(std::string_view option) const {
  for (const auto& [name, value] : Values)
    if (name == option) return value;
  return {};
}

CommandWords ReadWords(const std::vector<std::string>& args, std::string_view letters,
                       const std::vector<std::string_view>& flags, const std::vector<std::string_view>& valued) {
  CommandWords words;
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" is shorter than two characters and so counts as a plain word.
    if (!options || a.size() < 2 || a[0] != '-') {
      words.Words.push_back(a);
      continue;
    }
    if (a == "--") {
      options = false;
    } else if (a == "--help" || a == "-h") {
      words.Help = true;
    } else if (a.rfind("--", 0) == 0) {
      const size_t equals = a.find('=');
      // Without an "=", `equals` is npos and substr takes the whole word as the name.
      const std::string name = a.substr(0, equals);
      bool known = false;
      for (std::string_view v : valued)
        if (v == name) {
          known = true;
          if (equals != std::string::npos) {
            words.Values.emplace_back(name, a.substr(equals + 1));
          } else if (i + 1 < args.size()) {
            // The next word is taken as the value even when it begins with "-"; the increment
            // keeps the loop from reading it again as a word of its own.
            words.Values.emplace_back(name, args[++i]);
          } else {
            words.Error = name + " needs a value";
            return words;
          }
        }
      for (std::string_view f : flags)
        if (f == a) known = true, words.Flags.push_back(a);
      if (!known) {
        words.Error = "unknown option " + a;
        return words;
      }
    } else {
      // Short flags may be joined: with `letters` "lR", the word "-lR" adds both l and R.
      for (size_t j = 1; j < a.size(); ++j) {
        if (letters.find(a[j]) == std::string_view::npos) {
          words.Error = "unknown option -" + std::string(1, a[j]);
          return words;
        }
        words.Letters += a[j];
      }
    }
  }
  return words;
}

std::string WithoutControls(std::string_view text) { return host::ControlsEscaped(text); }

void Complain(const std::string& text) { std::fprintf(stderr, "kolu-image: %s\n", WithoutControls(text).c_str()); }

int UsageFault(const std::string& line, std::string_view usage) {
  Complain(line);
  // A string_view need not end in a zero byte, so the length goes along with the pointer.
  std::fprintf(stderr, "%.*s", static_cast<int>(usage.size()), usage.data());
  return Exit(ImageExit::kUsage);
}

std::string Shown(std::string_view sjis) { return WithoutControls(host::SjisToUtf8(sjis)); }

std::optional<std::string> DosPathOf(const std::string& utf8) { return host::Utf8ToSjisWhole(utf8); }

std::unique_ptr<host::image::ImageDisk> OpenDrive(const std::string& spec, int& exit) {
  std::string file;
  int partition = 0;
  if (!host::image::SplitImageSpec(spec, file, partition)) {
    Complain(spec + ": no such image file");
    exit = Exit(ImageExit::kNoInput);
    return nullptr;
  }
  std::string error;
  std::unique_ptr<host::image::ImageDisk> drive = host::image::ImageDisk::Open(spec, error);
  if (!drive) {
    Complain(WithoutRunName(error));
    exit = Exit(ImageExit::kData);
  }
  return drive;
}

std::unique_ptr<host::image::ImageStore> OpenStore(const std::string& spec, std::string& file, int& partition,
                                                   int& exit) {
  if (!host::image::SplitImageSpec(spec, file, partition)) {
    Complain(spec + ": no such image file");
    exit = Exit(ImageExit::kNoInput);
    return nullptr;
  }
  std::string error;
  std::unique_ptr<host::image::ImageStore> store = host::image::ImageStore::Open(file, error);
  if (!store) {
    Complain(error);
    exit = Exit(ImageExit::kNoInput);
  }
  return store;
}

int CommitDrive(host::image::ImageDisk& drive) {
  if (std::string failure = drive.Commit(); !failure.empty()) {
    Complain(WithoutRunName(failure));
    return Exit(ImageExit::kIo);
  }
  return 0;
}

std::string DosError(int err) {
  switch (err) {
    case ENOENT: return "not found";
    case ENOTDIR: return "a name on the way is a file, not a folder";
    case EEXIST: return "the name is taken";
    case EACCES: return "access denied";
    case EROFS: return "the image can only be read";
    case ENOSPC: return "the image (or its root folder) is full";
    case ENOTEMPTY: return "the folder is not empty";
    case EISDIR: return "a folder";
    default: return std::strerror(err);
  }
}

}  // namespace kolu::tools
