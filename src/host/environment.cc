#include "host/environment.h"

#include "host/text/charset.h"

namespace kolu::host {
namespace {

bool IsAscii(const std::string& text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> ProcessEnvironment::Entries() const {
  std::vector<std::string> entries;
  for (std::string text : hostEntries_) {
    if (!IsAscii(text)) {
      // The program works in Shift-JIS; a value that would lose characters on the way is kept
      // as the host wrote it rather than be cut short.
      std::string sjis = Utf8ToSjis(text);
      if (SjisToUtf8(sjis) == text) text = std::move(sjis);
    }
    entries.push_back(std::move(text));
  }
  return entries;
}

}  // namespace kolu::host
