/*
 * Turns screen updates into timed lines of the cast. Present and KeyWanted both feed cells_, which
 * yields the terminal bytes for the update, and Event stamps these with the time since start_ and
 * writes them. Finish adds the closing event and closes the file, and the destructor calls it for
 * a run that did not. The first write failure is kept in problem_ and does not stop the run.
 */
#include "tools/cast_file.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "tools/trace_file.h"

namespace kolu::tools {

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Unsigned, because a UTF-8 byte from 0x80 up could be negative as a char and would pass for a
    // control character below.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

CastFile::CastFile(const std::string& path)
    : path_(path), cells_(host::TerminalCaps::AnsiCaps(), console::kScreenRows, console::kScreenColumns) {
  file_ = OpenPrivateFile(path);
  if (file_ == nullptr) throw std::runtime_error("cannot write the cast file " + path + ": " + std::strerror(errno));
  start_ = clock_->NowMicros();
  const std::string header = "{\"version\": 2, \"width\": " + std::to_string(console::kScreenColumns) +
                             ", \"height\": " + std::to_string(console::kScreenRows) +
                             ", \"timestamp\": " + std::to_string(std::time(nullptr)) +
                             ", \"env\": {\"TERM\": \"xterm-256color\"}}\n";
  // Only a file that cannot be opened throws; a header that fails to write is reported through
  // Problem().
  if (std::fputs(header.c_str(), file_) == EOF || std::fflush(file_) != 0)
    problem_ = "kolu: the cast file " + path_ + " is not whole: " + std::strerror(errno);
}

CastFile::~CastFile() { Finish(); }

void CastFile::Attach(host::Renderer* shown, host::ClockSource* clock) {
  shown_ = shown;
  clock_ = clock != nullptr ? clock : &ownClock_;
  // Times of two clocks cannot be subtracted, so the count starts again from zero; attach before
  // the first event, or the times in the cast step back.
  start_ = clock_->NowMicros();
}

void CastFile::Present(const console::TextScreen& screen) {
  if (shown_ != nullptr) shown_->Present(screen);
  Event(cells_.Update(screen));
}

void CastFile::KeyWanted(const console::TextScreen& screen, uint32_t line) {
  Event(cells_.Update(screen));
  if (next_ != nullptr) next_->KeyWanted(screen, line);
}

void CastFile::Finish() {
  // Makes a second call harmless, such as the destructor's after an explicit Finish.
  if (file_ == nullptr) return;
  // Must come before fclose, as Event still writes through file_.
  Event(cells_.Leave());
  if (std::fclose(file_) != 0 && problem_.empty())
    problem_ = "kolu: the cast file " + path_ + " is not whole: " + std::strerror(errno);
  file_ = nullptr;
}

void CastFile::Event(const std::string& bytes) {
  // An update that yields no bytes adds no line.
  if (bytes.empty() || file_ == nullptr) return;
  const uint64_t micros = clock_->NowMicros() - start_;
  char time[32];
  // The fraction is padded to six digits: 2050 microseconds give 0.002050, where unpadded digits
  // would read as 0.2050.
  std::snprintf(time, sizeof time, "%llu.%06llu", static_cast<unsigned long long>(micros / 1000000),
                static_cast<unsigned long long>(micros % 1000000));
  // Each event reaches the file at once: a run that is killed leaves a cast that plays.
  const std::string line = std::string("[") + time + ", \"o\", " + JsonString(bytes) + "]\n";
  if ((std::fputs(line.c_str(), file_) == EOF || std::fflush(file_) != 0) && problem_.empty())
    problem_ = "kolu: the cast file " + path_ + " is not whole: " + std::strerror(errno);
}

}  // namespace kolu::tools
