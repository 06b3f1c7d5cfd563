#include "tools/screen_dumps.h"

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

bool IsDumpFile(const std::string& name) {
  static const std::regex kDump("[0-9]{4,}\\.(txt|vram)|index\\.txt");
  return std::regex_match(name, kDump);
}

bool WriteWhole(const fs::path& path, const std::string& bytes, bool append) {
  std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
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
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_, ec)) {
    if (entry.is_regular_file() && IsDumpFile(entry.path().filename().string())) fs::remove(entry.path(), ec);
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
  bool ok = WriteWhole(base.string() + ".txt", host::ScreenText(screen), false) &&
            WriteWhole(base.string() + ".vram", host::VramBytes(screen), false) &&
            WriteWhole(fs::path(folder_) / "index.txt", name + " " + note + "\n", true);
  if (!ok && problem_.empty()) problem_ = "kolu: cannot write screen " + name + " into " + folder_;
}

}  // namespace kolu::tools
