#include "tools/screen_dumps.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <system_error>

#include "host/terminal/glyphs.h"
#include "host/terminal/screen_files.h"

namespace kolu::tools {
namespace {

namespace fs = std::filesystem;

// The whole name must match, so a file such as notes.txt stays. Four digits or more, as "%04d"
// grows past 9999: 0042.txt, 10000.vram.
bool IsDumpFile(const std::string& name) {
  static const std::regex kDump("[0-9]{4,}\\.(txt|vram)|index\\.txt");
  return std::regex_match(name, kDump);
}

// Writes a dump file: made anew and exclusively, or added to the end of the index this run
// made; never through a link, so that a link planted under a dump's name is no way out.
bool WriteWhole(const fs::path& path, const std::string& bytes, bool append) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | (append ? O_APPEND : O_CREAT | O_EXCL), 0644);
  if (fd < 0) return false;
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    rest.remove_prefix(static_cast<size_t>(n));
  }
  return ::close(fd) == 0;
}

}  // namespace

std::string DumpName(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "%04d", n);
  return name;
}

ScreenDumps::ScreenDumps(std::string folder) : folder_(std::move(folder)) {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec || !fs::is_directory(folder_)) {
    throw std::runtime_error("cannot make the screens folder " + folder_ + ": " +
                             (ec ? ec.message() : std::string("it is no folder")));
  }
  // The dumps of an earlier run go, and so does a link under a dump's name (the link itself).
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_, ec)) {
    std::error_code kind;
    if ((entry.is_symlink(kind) || entry.is_regular_file(kind)) && IsDumpFile(entry.path().filename().string()))
      fs::remove(entry.path(), ec);
  }
  if (!WriteWhole(fs::path(folder_) / "index.txt", "", false)) {
    throw std::runtime_error("cannot write into the screens folder " + folder_ + ": " + std::strerror(errno));
  }
}

void ScreenDumps::KeyWanted(const console::TextScreen& screen, uint32_t line) {
  Dump(screen, "key wait at line " + std::to_string(line));
}

void ScreenDumps::Final(const console::TextScreen& screen) { Dump(screen, "end"); }

void ScreenDumps::Dump(const console::TextScreen& screen, const std::string& note) {
  const std::string name = DumpName(++count_);
  const fs::path base = fs::path(folder_) / name;
  // The index line comes last and only after both files are written, so it never names an
  // incomplete pair.
  bool ok = WriteWhole(base.string() + ".txt", host::ScreenText(screen), false) &&
            WriteWhole(base.string() + ".vram", host::VramBytes(screen), false) &&
            WriteWhole(fs::path(folder_) / "index.txt", name + " " + note + "\n", true);
  if (!ok && problem_.empty()) problem_ = "kolu: cannot write screen " + name + " into " + folder_;
}

}  // namespace kolu::tools
