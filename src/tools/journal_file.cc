#include "tools/journal_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kolu::tools {
namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Gives at least one field even for an empty line, which is why ReadJournal may take front()
// unchecked. Two spaces in a row yield an empty field between them.
std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (start <= line.size()) {
    size_t space = line.find(' ', start);
    if (space == std::string_view::npos) space = line.size();
    fields.emplace_back(line.substr(start, space - start));
    start = space + 1;
  }
  return fields;
}

uint32_t Crc(uint32_t crc, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto n = static_cast<uInt>(std::min<size_t>(bytes.size(), 1u << 30));
    crc = static_cast<uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), n));
    bytes.remove_prefix(n);
  }
  return crc;
}

// The longest record line a journal holds: paths and command lines are short; anything longer
// is no journal kolu wrote.
constexpr size_t kLongestLine = size_t{1} << 20;

}  // namespace

std::string CheckField(uint32_t crc) {
  char text[16];
  std::snprintf(text, sizeof text, "#%08X", crc);
  return text;
}

// "A B%" becomes "A%20B%25". Since a real percent sign turns into "%25", the lone "%" for empty
// text cannot be mistaken for one, and no field is ever empty.
std::string Escape(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : bytes) {
    const auto c = static_cast<uint8_t>(ch);
    if (c <= 0x20 || c >= 0x7F || c == '%') {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    } else {
      out += ch;
    }
  }
  return out.empty() ? "%" : out;  // a lone "%" stands for empty text
}

std::string Unescape(std::string_view field) {
  if (field == "%") return {};
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // A "%" without two hex digits after it is copied as it stands instead of being refused.
    if (field[i] == '%' && i + 2 < field.size() && Hex(field[i + 1]) >= 0 && Hex(field[i + 2]) >= 0) {
      out += static_cast<char>(Hex(field[i + 1]) * 16 + Hex(field[i + 2]));
      i += 2;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::string EncodePath(const host::DiskPath& path) { return (path.IsHost() ? "host:" : "dos:") + Escape(path.Text()); }

std::optional<host::DiskPath> DecodePath(std::string_view field) {
  if (field.starts_with("host:")) return host::DiskPath::Host(Unescape(field.substr(5)));
  if (field.starts_with("dos:")) return host::DiskPath(Unescape(field.substr(4)));
  return std::nullopt;
}

JournalWriter::~JournalWriter() {
  if (fd_ >= 0) ::close(fd_);
}

int JournalWriter::Create(const std::string& name) {
  fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) return errno;
  std::string header = std::string(kJournalMagic) + " " + std::to_string(kJournalVersion) + "\n";
  crc_ = 0;
  if (int err = WriteAll(header)) return err;
  const size_t slash = name.rfind('/');
  folder_ = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  return 0;
}

int JournalWriter::MakeDurable() {
  if (::fdatasync(fd_) != 0) return errno;
  // The first time, the journal's name too: a journal that a crash lost would undo nothing.
  if (!folder_.empty()) {
    if (int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    // An empty folder_ marks the name as dealt with, so later durable records cost just the
    // fdatasync.
    folder_.clear();
  }
  return 0;
}

int JournalWriter::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0 ? ENOSPC : errno;
    crc_ = Crc(crc_, bytes.substr(0, static_cast<size_t>(n)));
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

int JournalWriter::CutBack(off_t to, uint32_t crc, int err) {
  if (::ftruncate(fd_, to) == 0) ::fdatasync(fd_);
  crc_ = crc;
  return err;
}

int JournalWriter::Append(std::string_view kind, const std::vector<std::string>& fields, bool durable) {
  if (fd_ < 0) return EBADF;
  std::string line(kind);
  for (const std::string& field : fields) line += " " + field;
  // The check covers every byte before it: a record added or changed by hand breaks it.
  line += " ";
  line += CheckField(Crc(crc_, line)) + "\n";
  const off_t start = ::lseek(fd_, 0, SEEK_END);
  const uint32_t crc = crc_;
  if (int err = WriteAll(line)) return CutBack(start, crc, err);
  if (durable)
    if (int err = MakeDurable()) return CutBack(start, crc, err);
  return 0;
}

int JournalWriter::AppendContent(const host::DiskPath& path, host::DosFile& file) {
  if (fd_ < 0) return EBADF;
  host::StampResult stamp = file.Stamp();
  if (!stamp.Ok()) return stamp.Error;
  const off_t start = ::lseek(fd_, 0, SEEK_END);
  const uint32_t crc = crc_;
  // The size is the file's at the start; what is read must be exactly that much.
  const int64_t size = stamp.Stamp.Size;
  std::string line = "old-file " + EncodePath(path) + " " + std::to_string(size) + " ";
  line += CheckField(Crc(crc_, line)) + "\n";
  if (int err = WriteAll(line)) return CutBack(start, crc, err);
  std::vector<char> buffer(size_t{1} << 20);
  int64_t done = 0;
  while (done < size) {
    host::IoResult got =
        file.ReadAt(done, buffer.data(), static_cast<size_t>(std::min<int64_t>(size - done, buffer.size())));
    if (!got.Ok()) return CutBack(start, crc, got.Error);
    if (got.Count == 0) return CutBack(start, crc, EIO);  // the file got shorter while it was saved
    if (int err = WriteAll(std::string_view(buffer.data(), static_cast<size_t>(got.Count))))
      return CutBack(start, crc, err);
    done += got.Count;
  }
  // The saved bytes end with a line of their own check, so that they are covered even when no
  // record follows.
  if (int err = WriteAll("\n")) return CutBack(start, crc, err);
  if (int err = WriteAll(CheckField(crc_) + "\n")) return CutBack(start, crc, err);
  if (int err = MakeDurable()) return CutBack(start, crc, err);
  return 0;
}

int JournalWriter::Sync() { return fd_ >= 0 && ::fsync(fd_) != 0 ? errno : 0; }

namespace {

// Reads a journal file from its start, keeping the running check of every byte read.
class JournalReader {
 public:
  enum class Got { kLine, kEnd, kCut, kTooLong };
  explicit JournalReader(std::FILE* file) : file_(file) {}

  /// The next line, without its LF, into `line`: kEnd at the end of the file, kCut for a last
  /// line without its LF, kTooLong for one longer than any record.
  Got Line(std::string& line) {
    line.clear();
    for (int c; (c = std::getc(file_)) != EOF;) {
      const char ch = static_cast<char>(c);
      crc_ = Crc(crc_, std::string_view(&ch, 1));
      if (ch == '\n') return Got::kLine;
      if (line.size() == kLongestLine) return Got::kTooLong;
      line += ch;
    }
    return line.empty() ? Got::kEnd : Got::kCut;
  }
  /// Skips `size` bytes, checking them; false when the file ends first.
  bool Skip(int64_t size) {
    char buffer[65536];
    while (size > 0) {
      const size_t want = static_cast<size_t>(std::min<int64_t>(size, sizeof buffer));
      const size_t got = std::fread(buffer, 1, want, file_);
      crc_ = Crc(crc_, std::string_view(buffer, got));
      if (got < want) return false;
      size -= static_cast<int64_t>(got);
    }
    return true;
  }
  int64_t Offset() const { return ftello(file_); }
  uint32_t Crc32() const { return crc_; }
  bool Failed() const { return std::ferror(file_) != 0; }

 private:
  std::FILE* file_;
  uint32_t crc_ = 0;
};

// Whether `text` is a check field as the writer writes it.
bool IsCheckField(std::string_view text) {
  if (text.size() != 9 || text[0] != '#') return false;
  for (char c : text.substr(1))
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

}  // namespace

JournalContent ReadJournal(const std::string& name) {
  using Got = JournalReader::Got;
  JournalContent content;
  content.Path = name;
  std::FILE* file = std::fopen(name.c_str(), "rbe");
  if (file == nullptr) {
    content.Error = "cannot read the journal " + name + ": " + std::strerror(errno);
    return content;
  }
  JournalReader reader(file);
  std::string line;
  const std::string magic = std::string(kJournalMagic) + " ";
  const Got header = reader.Line(line);
  // A journal stopped while its first line was written: the installation had not begun.
  const std::string whole = magic + std::to_string(kJournalVersion);
  if ((header == Got::kEnd || header == Got::kCut) && whole.starts_with(line)) {
    content.Version = kJournalVersion;
    content.CutShort = true;
    std::fclose(file);
    return content;
  }
  if (header != Got::kLine || !line.starts_with(magic)) {
    content.Error = name + " is no install journal";
    std::fclose(file);
    return content;
  }
  content.Version = std::atoi(line.substr(magic.size()).c_str());
  if (content.Version != kJournalVersion) {
    content.Error = name + " is an install journal of version " + std::to_string(content.Version) +
                    ", which this kolu does not read (it reads version " + std::to_string(kJournalVersion) + ")";
    std::fclose(file);
    return content;
  }
  const auto damaged = [&](size_t number, const char* why) {
    content.Damaged = true;
    content.Error = name + " is damaged or was edited: record " + std::to_string(number) + " " + why;
  };
  for (size_t number = 1;; ++number) {
    const uint32_t before = reader.Crc32();
    const Got got = reader.Line(line);
    if (got == Got::kTooLong) damaged(number, "is longer than any record");
    // A last line without its LF was being written when the installation stopped.
    content.CutShort = got == Got::kCut;
    if (got != Got::kLine) break;
    // The check field ends the line and covers every byte before it.
    const size_t space = line.rfind(' ');
    if (space == std::string::npos || !IsCheckField(std::string_view(line).substr(space + 1)) ||
        line.substr(space + 1) != CheckField(Crc(before, std::string_view(line).substr(0, space + 1)))) {
      damaged(number, "does not match its check");
      break;
    }
    std::vector<std::string> fields = SplitFields(std::string_view(line).substr(0, space));
    JournalRecord record;
    record.Kind = fields.front();
    record.Fields.assign(fields.begin() + 1, fields.end());
    record.Number = number;
    if (record.Kind == "old-file") {
      char* end = nullptr;
      const char* sizeText = record.Fields.size() >= 2 ? record.Fields[1].c_str() : "";
      const long long size = std::strtoll(sizeText, &end, 10);
      if (*sizeText == '\0' || *end != '\0' || size < 0) {
        damaged(number, "gives no size for its saved content");
        break;
      }
      record.PayloadOffset = reader.Offset();
      record.PayloadSize = size;
      // The saved bytes, their LF and the line of their check. A journal that ends on the way
      // was stopped while the content was saved, before its change.
      if (!reader.Skip(size)) {
        content.CutShort = true;
        break;
      }
      const Got lf = reader.Line(line);
      if (lf == Got::kLine && !line.empty()) damaged(number, "has more saved bytes than it says");
      if (lf == Got::kTooLong) damaged(number, "has more saved bytes than it says");
      content.CutShort = lf == Got::kCut || lf == Got::kEnd;
      if (lf != Got::kLine || !line.empty()) break;
      const uint32_t saved = reader.Crc32();
      const Got check = reader.Line(line);
      content.CutShort = check == Got::kCut || check == Got::kEnd;
      if (content.CutShort) break;
      if (check != Got::kLine || line != CheckField(saved)) {
        damaged(number, "does not match the check of its saved content");
        break;
      }
    }
    content.Records.push_back(std::move(record));
  }
  if (!content.Damaged && reader.Failed())
    content.Error = "cannot read the journal " + name + ": " + std::strerror(errno);
  std::fclose(file);
  // Nothing of a damaged journal is to be trusted.
  if (content.Damaged) {
    content.Records.clear();
    content.CutShort = false;
  }
  return content;
}

int ReadPayload(int fd, const JournalRecord& record, int64_t offset, char* buffer, size_t size) {
  if (offset < 0 || offset + static_cast<int64_t>(size) > record.PayloadSize) return EINVAL;
  while (size > 0) {
    const ssize_t got = ::pread(fd, buffer, size, record.PayloadOffset + offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got == 0 ? EIO : errno;
    buffer += got;
    offset += got;
    size -= static_cast<size_t>(got);
  }
  return 0;
}

}  // namespace kolu::tools
