#include "host/terminal/dos_consoles.h"

#include <cerrno>
#include <string>

#include "host/text/charset.h"
#include "host/text/escape_sequence.h"

namespace kolu::host {

void Utf8StreamConsole::Write(std::string_view bytes) {
  std::string plain;
  plain.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\r') continue;
    if (IsEscapeSequence(bytes, i)) {
      // An escape sequence acts on the screen only: skip it up to its final letter.
      i = EscapeSequenceEnd(bytes, i);
      continue;
    }
    plain += c;
  }
  // Standard output that is no terminal gets text only: control bytes come out as escapes.
  std::string text = SjisShown(plain, true);
  if (text.empty()) return;
  if (closed_) {
    if (error_ == 0) error_ = EBADF;
    return;
  }
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stream_) == text.size();
  if ((std::fflush(stream_) != 0 || !written) && error_ == 0) error_ = errno != 0 ? errno : EIO;
  // The stream's error flag is cleared, so that each later write is tried on its own.
  std::clearerr(stream_);
}

void ScreenConsole::Write(std::string_view bytes) {
  if (screen_ != nullptr) screen_->DosWrite(bytes);
  if (mirror_ != nullptr) mirror_->Write(bytes);
}

}  // namespace kolu::host
