#include "host/text/charset.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>

namespace kolu::host {
namespace {

// One converter per direction, opened on first use; glibc's CP932 covers the NEC rows.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  /// Converts `in` character by character; `onBad` is appended for input that does not convert,
  /// and `badLength` bytes of such input are skipped.
  std::string Convert(std::string_view in, std::string_view onBad, size_t badLength) {
    std::string out;
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buffer[256];
    while (left > 0) {
      char* dst = buffer;
      size_t room = sizeof buffer;
      size_t rc = iconv(cd_, &src, &left, &dst, &room);
      out.append(buffer, dst - buffer);
      if (rc != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (a lone lead byte at the end): replace and skip.
      out.append(onBad);
      size_t skip = badLength < left ? badLength : left;
      src += skip;
      left -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t cd_;
};

// Converts one UTF-8 sequence at a time so that a character without a Shift-JIS form is dropped
// whole and never leaves broken bytes behind; `lost` is set when one was dropped.
std::string ToSjis(std::string_view utf8, bool& lost) {
  static Converter converter("CP932", "UTF-8");
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + n > utf8.size()) {
      lost = true;
      break;
    }
    std::string one = converter.Convert(utf8.substr(i, n), "", n);
    if (one.empty()) lost = true;
    out += one;
    i += n;
  }
  return out;
}

}  // namespace

std::string SjisToUtf8(std::string_view sjis) {
  static Converter converter("UTF-8", "CP932");
  return converter.Convert(sjis, "\xEF\xBF\xBD", 1);
}

namespace {

void AppendEscape(std::string& out, uint8_t c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += '%';
  out += kDigits[c >> 4];
  out += kDigits[c & 15];
}

// The length of the well-formed UTF-8 sequence at `i` (no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0.
size_t Utf8Length(std::string_view text, size_t i, uint32_t& code) {
  const auto at = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t c = at(i);
  size_t n = 0;
  if (c < 0x80) return code = c, 1;
  if (c >= 0xC2 && c <= 0xDF) n = 2, code = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, code = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, code = c & 0x07;
  else return 0;
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((at(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (at(i + k) & 0x3F);
  }
  if ((n == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
      (n == 4 && (code < 0x10000 || code > 0x10FFFF)))
    return 0;
  return n;
}

}  // namespace

std::string Utf8Shown(std::string_view utf8, bool keepLayout) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    uint32_t code = 0;
    const size_t n = Utf8Length(utf8, i, code);
    if (n == 0) {
      AppendEscape(out, static_cast<uint8_t>(utf8[i++]));
      continue;
    }
    const bool layout = keepLayout && (code == '\n' || code == '\t');
    if (!layout && (code < 0x20 || (code >= 0x7F && code <= 0x9F))) {
      for (size_t k = 0; k < n; ++k) AppendEscape(out, static_cast<uint8_t>(utf8[i + k]));
    } else {
      out.append(utf8.substr(i, n));
    }
    i += n;
  }
  return out;
}

std::string SjisShown(std::string_view sjis, bool keepLayout) {
  static Converter converter("UTF-8", "CP932");
  std::string out;
  out.reserve(sjis.size());
  for (size_t i = 0; i < sjis.size();) {
    const auto c = static_cast<uint8_t>(sjis[i]);
    if (c < 0x80) {
      if ((c < 0x20 && !(keepLayout && (c == '\n' || c == '\t'))) || c == 0x7F) AppendEscape(out, c);
      else out += static_cast<char>(c);
      ++i;
      continue;
    }
    // A double-byte character, or one half-width katakana (A1h-DFh); 80h, A0h and FDh-FFh are
    // no character of the PC-98.
    const auto trail = i + 1 < sjis.size() ? static_cast<uint8_t>(sjis[i + 1]) : 0;
    const bool pair = IsSjisLead(c) && ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC));
    const bool kana = c >= 0xA1 && c <= 0xDF;
    std::string one = pair || kana ? converter.Convert(sjis.substr(i, pair ? 2 : 1), "\xEF\xBF\xBD", 1) : std::string();
    uint32_t code = 0;
    if (one.empty() || Utf8Length(one, 0, code) != one.size() || code == 0xFFFD) {
      AppendEscape(out, c);
      ++i;
      continue;
    }
    out += one;
    i += pair ? 2 : 1;
  }
  return out;
}

std::string Utf8ToSjis(std::string_view utf8) {
  bool lost = false;
  return ToSjis(utf8, lost);
}

std::optional<std::string> Utf8ToSjisWhole(std::string_view utf8) {
  bool lost = false;
  std::string sjis = ToSjis(utf8, lost);
  if (lost) return std::nullopt;
  return sjis;
}

std::string ControlsEscaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace kolu::host
