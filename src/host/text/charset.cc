#include "host/text/charset.h"

#include <iconv.h>

#include <cerrno>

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

}  // namespace kolu::host
