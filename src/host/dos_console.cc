#include "host/dos_console.h"

#include <string>

#include "host/charset.h"

namespace kolu::host {

void Utf8StreamConsole::Write(std::string_view bytes) {
  std::string plain;
  plain.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\r') continue;
    if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      // An escape sequence acts on the screen only: skip it up to its final letter.
      size_t j = i + 2;
      while (j < bytes.size() && !((bytes[j] >= 'A' && bytes[j] <= 'Z') || (bytes[j] >= 'a' && bytes[j] <= 'z'))) ++j;
      i = j;
      continue;
    }
    plain += c;
  }
  std::string text = SjisToUtf8(plain);
  std::fwrite(text.data(), 1, text.size(), stream_);
  std::fflush(stream_);
}

void ScreenConsole::Write(std::string_view bytes) {
  if (screen_ != nullptr) screen_->DosWrite(bytes);
  if (mirror_ != nullptr) mirror_->Write(bytes);
}

}  // namespace kolu::host
