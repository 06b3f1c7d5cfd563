/*
 * Saves a text screen to the files named by KOLU_SCREEN (as text) and KOLU_VRAM (as raw bytes),
 * collecting failures as messages so that one bad path does not stop the other file.
 */
#include "host/screen_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/glyphs.h"

namespace kolu::host {
namespace {

// Writes `bytes` to `path` whole; returns the reason when that fails.
std::string WriteFile(const char* path, const std::string& bytes) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return std::strerror(errno);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Kept before fclose, which may overwrite errno.
  const int writeErrno = errno;
  // fclose comes first so that the file is closed even after a short write; it also flushes, so a
  // full disk may show only here.
  if (std::fclose(file) != 0 || !written) return std::strerror(written ? errno : writeErrno);
  return {};
}

}  // namespace

std::string VramBytes(const console::TextScreen& screen) {
  std::string bytes;
  bytes.reserve(2 * console::kPlaneBytes);
  for (const auto* plane : {&screen.Chars, &screen.Attrs}) {
    // Low byte first on any host: 0x2341 is written as 41 23.
    for (uint16_t word : *plane) {
      bytes += static_cast<char>(word & 0xFF);
      bytes += static_cast<char>(word >> 8);
    }
  }
  return bytes;
}

std::string WriteScreenFiles(const console::TextScreen& screen) {
  std::string report;
  const std::pair<const char*, std::string (*)(const console::TextScreen&)> files[] = {
      {"KOLU_SCREEN", ScreenText},
      {"KOLU_VRAM", VramBytes},
  };
  for (const auto& [variable, contents] : files) {
    const char* path = std::getenv(variable);
    if (path == nullptr || *path == '\0') continue;
    std::string why = WriteFile(path, contents(screen));
    if (why.empty()) continue;
    // Newlines only separate messages; an empty result means nothing failed.
    if (!report.empty()) report += '\n';
    report += std::string("kolu: cannot write ") + variable + " file " + path + ": " + why;
  }
  return report;
}

}  // namespace kolu::host
