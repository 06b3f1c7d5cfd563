#include "host/disk/dos_names.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "host/text/charset.h"

namespace kolu::host {
namespace {

constexpr size_t kNameBytes = 8;
constexpr size_t kExtensionBytes = 3;
constexpr size_t kDirectoryLimit = 67;
constexpr size_t kNameLimit = 8;
constexpr size_t kExtensionLimit = 4;

bool IsSjisTrail(uint8_t c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

bool IsSeparator(uint8_t c) { return c == '\\' || c == '/' || c == ':'; }

// The bytes a DOS name may hold on their own: letters, digits, the DOS punctuation and the
// half-width katakana.
bool IsDosByte(uint8_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  if (c >= 0xA1 && c <= 0xDF) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Length of the character at `i`: 2 for a whole Shift-JIS pair, else 1.
size_t CharLength(std::string_view s, size_t i) {
  uint8_t c = static_cast<uint8_t>(s[i]);
  if (IsSjisLead(c) && i + 1 < s.size() && IsSjisTrail(static_cast<uint8_t>(s[i + 1]))) return 2;
  return 1;
}

// True when every character of the part is one a DOS name may hold.
bool IsDosPart(std::string_view part) {
  for (size_t i = 0; i < part.size();) {
    size_t n = CharLength(part, i);
    if (n == 1 && !IsDosByte(static_cast<uint8_t>(part[i]))) return false;
    i += n;
  }
  return true;
}

}  // namespace

std::string CutChars(std::string_view s, size_t limit) {
  size_t end = 0;
  while (end < s.size()) {
    size_t n = CharLength(s, end);
    if (end + n > limit) break;
    end += n;
  }
  return std::string(s.substr(0, end));
}

namespace {

// A part made fit for an alias: blanks and dots left out, refused characters as "_". Only its
// first `limit` bytes (and the rest of a character cut there) are made: an alias holds no more.
std::string SanitizePart(std::string_view part, size_t limit) {
  std::string out;
  for (size_t i = 0; i < part.size() && out.size() < limit;) {
    size_t n = CharLength(part, i);
    uint8_t c = static_cast<uint8_t>(part[i]);
    if (n == 2) {
      out.append(part.substr(i, 2));
    } else if (c == ' ' || c == '.') {
      // left out
    } else {
      out += IsDosByte(c) ? static_cast<char>(c) : '_';
    }
    i += n;
  }
  return out;
}

// The name in Shift-JIS, and whether it converts back to the same host name.
struct SjisForm {
  std::string Text;
  bool Exact = true;
};

SjisForm ToSjis(const std::string& host) {
  bool ascii = std::all_of(host.begin(), host.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
  if (ascii) return {host, true};
  std::string sjis = Utf8ToSjis(host);
  return {sjis, SjisToUtf8(sjis) == host};
}

// Makes the aliases of one folder. The ~N of a name is the lowest N whose alias is not taken
// yet. Taken names are never given back while a folder is settled, so the search for the next
// name of the same kind can go on where the last one stopped: the aliases a name can take
// depend only on its extension and the first 6 bytes of its name part (a "~N" tail leaves room
// for no more), and for that pair every N below the last one found is taken for good. This
// keeps the lowest-N rule exact in time that grows with the folder, not with its square.
class AliasMaker {
 public:
  explicit AliasMaker(std::unordered_set<std::string>& taken, bool restart = false)
      : taken_(taken), restart_(restart) {}

  std::string Make(const std::string& upper) {
    std::string_view s = upper;
    while (!s.empty() && s.front() == '.') s.remove_prefix(1);
    size_t dot = s.rfind('.');
    std::string base = SanitizePart(dot == std::string_view::npos ? s : s.substr(0, dot), kNameBytes);
    std::string ext = dot == std::string_view::npos
                          ? ""
                          : CutChars(SanitizePart(s.substr(dot + 1), kExtensionBytes), kExtensionBytes);
    if (base.empty()) base = "_";
    unsigned& next = next_[CutChars(base, kNameBytes - 2) + "." + ext];
    for (unsigned n = restart_ || next == 0 ? 1 : next;; ++n) {
      std::string tail = "~" + std::to_string(n);
      std::string alias = CutChars(base, kNameBytes - tail.size()) + tail;
      if (!ext.empty()) alias += "." + ext;
      if (taken_.insert(alias).second) {
        next = n + 1;
        return alias;
      }
    }
  }

 private:
  std::unordered_set<std::string>& taken_;
  // Per extension and 6-byte name start: the N the next search begins with.
  std::unordered_map<std::string, unsigned> next_;
  bool restart_;
};

// A name or pattern laid out as DOS lays out a file control block: 8 + 3 places.
std::string FcbForm(std::string_view name, bool pattern) {
  std::string out(kNameBytes + kExtensionBytes, ' ');
  size_t dot = name.find('.');
  auto place = [&](std::string_view part, size_t at, size_t width) {
    for (size_t i = 0; i < part.size() && i < width; ++i) {
      if (pattern && part[i] == '*') {
        std::fill(out.begin() + at + i, out.begin() + at + width, '?');
        return;
      }
      out[at + i] = part[i];
    }
  };
  place(name.substr(0, dot), 0, kNameBytes);
  if (dot != std::string_view::npos) place(name.substr(dot + 1), kNameBytes, kExtensionBytes);
  return out;
}

}  // namespace

std::string UpperDosName(std::string_view name) {
  std::string out(name);
  for (size_t i = 0; i < out.size();) {
    size_t n = CharLength(out, i);
    if (n == 1 && out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 0x20);
    i += n;
  }
  return out;
}

std::string UpperAscii(std::string_view hostName) {
  std::string out(hostName);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  return out;
}

bool IsDosName(std::string_view name) {
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  if (base.empty() || base.size() > kNameBytes || !IsDosPart(base)) return false;
  if (dot == std::string_view::npos) return true;
  std::string_view ext = name.substr(dot + 1);
  return !ext.empty() && ext.size() <= kExtensionBytes && IsDosPart(ext);
}

DosForm DosFormOf(const std::string& hostName) {
  if (std::all_of(hostName.begin(), hostName.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; })) {
    DosForm out{UpperAscii(hostName), 3};
    if (IsDosName(out.Upper)) out.Round = out.Upper == hostName ? 1 : 2;
    return out;
  }
  SjisForm form = ToSjis(hostName);
  DosForm out{UpperDosName(form.Text), 3};
  if (form.Exact && IsDosName(form.Text) && form.Text == out.Upper) out.Round = 1;
  else if (form.Exact && IsDosName(out.Upper)) out.Round = 2;
  return out;
}

namespace {

std::vector<std::string> Assign(const std::vector<std::string>& hostNames, bool restart) {
  std::vector<size_t> order(hostNames.size());
  std::iota(order.begin(), order.end(), 0);
  if (!std::is_sorted(hostNames.begin(), hostNames.end()))
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return hostNames[a] < hostNames[b]; });

  std::vector<std::string> result(hostNames.size());
  std::vector<std::string> upper(hostNames.size());
  std::vector<int> round(hostNames.size());
  for (size_t i = 0; i < hostNames.size(); ++i) {
    DosForm form = DosFormOf(hostNames[i]);
    upper[i] = std::move(form.Upper);
    round[i] = form.Round;
  }
  std::unordered_set<std::string> taken;
  taken.reserve(hostNames.size() * 2);
  for (size_t i : order)
    if (round[i] == 1) {
      result[i] = upper[i];
      taken.insert(upper[i]);
    }
  for (size_t i : order)
    if (round[i] == 2) {
      if (taken.insert(upper[i]).second) result[i] = upper[i];
      else round[i] = 3;
    }
  AliasMaker aliases(taken, restart);
  for (size_t i : order)
    if (round[i] == 3) result[i] = aliases.Make(upper[i]);
  return result;
}

}  // namespace

std::vector<std::string> AssignDosNames(const std::vector<std::string>& hostNames) { return Assign(hostNames, false); }

std::vector<std::string> AssignDosNamesByFullSearch(const std::vector<std::string>& hostNames) {
  return Assign(hostNames, true);
}

bool MatchesPattern(std::string_view dosName, std::string_view pattern) {
  std::string fcbPattern = FcbForm(UpperDosName(pattern), true);
  if (dosName == "." || dosName == "..") return fcbPattern.substr(0, kNameBytes) == std::string(kNameBytes, '?');
  std::string fcbName = FcbForm(dosName, false);
  for (size_t i = 0; i < fcbName.size(); ++i)
    if (fcbPattern[i] != '?' && fcbPattern[i] != fcbName[i]) return false;
  return true;
}

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

std::vector<std::string> SplitPathNames(std::string_view path) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<uint8_t>(path[i]);
    if (IsSjisLead(c) && i + 1 < path.size()) {
      parts.back() += path.substr(i, 2);
      ++i;
    } else if (c == '\\' || c == '/') {
      parts.emplace_back();
    } else {
      parts.back() += static_cast<char>(c);
    }
  }
  return parts;
}

std::vector<std::string> CanonicalPathNames(std::string_view path) {
  if (DriveIndex(path) >= 0) path.remove_prefix(2);
  std::vector<std::string> names;
  for (std::string& name : SplitPathNames(path)) {
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(std::move(name));
    }
  }
  return names;
}

std::string_view DirectoryPart(std::string_view path) {
  size_t end = 0;
  for (size_t i = 0; i < path.size();) {
    uint8_t c = static_cast<uint8_t>(path[i]);
    if (IsSjisLead(c)) {
      i += 2;
      continue;
    }
    ++i;
    if (IsSeparator(c)) end = i;
  }
  return path.substr(0, end);
}

DosPathParts SplitDosPath(std::string_view path) {
  std::string_view directory = DirectoryPart(path);
  std::string_view rest = path.substr(directory.size());
  size_t dot = rest.find('.');
  std::string_view name = rest.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? std::string_view() : rest.substr(dot);
  return {std::string(directory.substr(0, kDirectoryLimit)), std::string(name.substr(0, kNameLimit)),
          std::string(extension.substr(0, kExtensionLimit))};
}

std::string SjisToHostText(std::string_view sjis) {
  bool ascii = std::all_of(sjis.begin(), sjis.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
  if (ascii) return std::string(sjis);
  std::string utf8 = SjisToUtf8(sjis);
  return Utf8ToSjis(utf8) == sjis ? utf8 : std::string(sjis);
}

}  // namespace kolu::host
