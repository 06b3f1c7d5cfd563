/*
 * Writes journal records as lines made of a kind and space-separated fields, and parses them back.
 * Escaping keeps spaces and line breaks out of the fields, so a line splits without quoting, while
 * saved file content follows its line raw, measured by the size given there. Create has to succeed
 * before records can be appended, and an append that fails truncates the file to its earlier end.
 * The reader stops at the first incomplete record and keeps those before it.
 */
#include "tools/journal_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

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

}  // namespace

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
  // O_EXCL makes an existing name fail with EEXIST, and O_APPEND puts each write at the end of the
  // file, so writing goes on at the right place after CutBack has shortened it.
  fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) return errno;
  std::string header = std::string(kJournalMagic) + " " + std::to_string(kJournalVersion) + "\n";
  if (int err = WriteAll(header)) return err;
  const size_t slash = name.rfind('/');
  // "/tmp/x/journal" gives "/tmp/x", "/journal" gives "/", and a bare "journal" gives ".".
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

// write may take part of the bytes, so the loop goes on with the rest. A count of 0 sets no errno
// and is reported as ENOSPC, which keeps the loop from spinning.
int JournalWriter::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0 ? ENOSPC : errno;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// Hands back the error it was given, so that callers can return it in one step and a later errno
// from the truncation does not replace it.
int JournalWriter::CutBack(off_t to, int err) {
  if (::ftruncate(fd_, to) == 0) ::fdatasync(fd_);
  return err;
}

// The fields are joined as they are: callers must pass them through Escape or EncodePath first, or
// a space or line break inside one would split the record.
int JournalWriter::Append(std::string_view kind, const std::vector<std::string>& fields, bool durable) {
  if (fd_ < 0) return EBADF;
  std::string line(kind);
  for (const std::string& field : fields) line += " " + field;
  line += "\n";
  // Remembered before the first byte goes out, since a failed write can leave half a line that
  // CutBack has to remove.
  const off_t start = ::lseek(fd_, 0, SEEK_END);
  if (int err = WriteAll(line)) return CutBack(start, err);
  if (durable)
    if (int err = MakeDurable()) return CutBack(start, err);
  return 0;
}

int JournalWriter::AppendContent(const host::DiskPath& path, host::DosFile& file) {
  if (fd_ < 0) return EBADF;
  host::StampResult stamp = file.Stamp();
  if (!stamp.Ok()) return stamp.Error;
  const off_t start = ::lseek(fd_, 0, SEEK_END);
  // The size is the file's at the start; what is read must be exactly that much.
  const int64_t size = stamp.Stamp.Size;
  // The size stands before the content because the bytes are not escaped and may hold line breaks;
  // the reader counts them instead of searching. An empty file is saved as a line ending in " 0"
  // followed by one more line break.
  if (int err = WriteAll("old-file " + EncodePath(path) + " " + std::to_string(size) + "\n"))
    return CutBack(start, err);
  std::vector<char> buffer(size_t{1} << 20);
  int64_t done = 0;
  while (done < size) {
    // Reads at most 1 MiB at a time and never past the recorded size, so bytes added to the file
    // meanwhile stay out of the record.
    host::IoResult got =
        file.ReadAt(done, buffer.data(), static_cast<size_t>(std::min<int64_t>(size - done, buffer.size())));
    if (!got.Ok()) return CutBack(start, got.Error);
    if (got.Count == 0) return CutBack(start, EIO);  // the file got shorter while it was saved
    if (int err = WriteAll(std::string_view(buffer.data(), static_cast<size_t>(got.Count)))) return CutBack(start, err);
    done += got.Count;
  }
  if (int err = WriteAll("\n")) return CutBack(start, err);
  if (int err = MakeDurable()) return CutBack(start, err);
  return 0;
}

int JournalWriter::Sync() { return fd_ >= 0 && ::fsync(fd_) != 0 ? errno : 0; }

JournalContent ReadJournal(const std::string& name) {
  JournalContent content;
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    content.Error = "cannot read the journal " + name + ": " + std::strerror(errno);
    return content;
  }
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string data = whole.str();
  size_t pos = data.find('\n');
  const std::string magic = std::string(kJournalMagic) + " ";
  if (pos == std::string::npos || !data.starts_with(magic)) {
    content.Error = name + " is no install journal";
    return content;
  }
  // atoi gives 0 for text that is no number, which the version check then refuses.
  content.Version = std::atoi(data.substr(magic.size(), pos - magic.size()).c_str());
  if (content.Version != kJournalVersion) {
    content.Error = name + " is an install journal of version " + std::to_string(content.Version) +
                    ", which this kolu does not read (it reads version " + std::to_string(kJournalVersion) + ")";
    return content;
  }
  ++pos;
  while (pos < data.size()) {
    const size_t end = data.find('\n', pos);
    // A line break is the last byte of a record line, so a tail without one was not written to its
    // end.
    if (end == std::string::npos) {
      content.CutShort = true;
      break;
    }
    std::vector<std::string> fields = SplitFields(std::string_view(data).substr(pos, end - pos));
    JournalRecord record;
    record.Kind = fields.front();
    record.Fields.assign(fields.begin() + 1, fields.end());
    pos = end + 1;
    if (record.Kind == "old-file") {
      const int64_t size = record.Fields.size() >= 2 ? std::atoll(record.Fields[1].c_str()) : -1;
      // The payload and its closing line break must both fit: 11 bytes of content need 12 left in
      // the data. The order of the tests matters, as the index in the last one is within bounds
      // only once the length has passed.
      if (size < 0 || static_cast<uint64_t>(size) + 1 > data.size() - pos ||
          data[pos + static_cast<size_t>(size)] != '\n') {
        content.CutShort = true;
        break;
      }
      record.Payload = data.substr(pos, static_cast<size_t>(size));
      pos += static_cast<size_t>(size) + 1;
    }
    content.Records.push_back(std::move(record));
  }
  return content;
}

}  // namespace kolu::tools
