#include "commands/command_line.h"

#include "host/text/charset.h"
#include "host/disk/dos_names.h"

namespace kolu::commands {

std::vector<std::string> SplitCommandTail(std::string_view tail) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (size_t i = 0; i < tail.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(tail[i]);
    if (host::IsSjisLead(c) && i + 1 < tail.size()) {
      word.append(tail.substr(i, 2));
      inWord = true;
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += static_cast<char>(c);
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

bool IsSwitch(std::string_view word) { return word.size() >= 2 && word[0] == '/'; }

std::string DropPartialCharacter(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    if (host::IsSjisLead(static_cast<uint8_t>(text[i]))) {
      if (i + 1 == text.size()) return std::string(text.substr(0, i));
      i += 2;
    } else {
      ++i;
    }
  }
  return std::string(text);
}

std::string CutText(std::string_view text, size_t limit) { return DropPartialCharacter(host::CutChars(text, limit)); }

std::string Upper(std::string_view text) { return host::UpperDosName(text); }

std::string_view LastName(std::string_view path) { return path.substr(host::DirectoryPart(path).size()); }

}  // namespace kolu::commands
