#include "engine/script_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "startup/program_end.h"

namespace kolu::engine {

using language::CountedString;

namespace {
constexpr uint8_t kCtrlZ = 0x1A;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
}  // namespace

ScriptReader::~ScriptReader() {
  if (fd_ >= 0) close(fd_);
}

void ScriptReader::Fail(int err) const {
  startup::IoError(startup::IoErrorFromErrno(err, false), path_);
}

namespace {

int64_t ModifiedNs(const struct stat& st) {
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

int64_t MonotonicNs() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// How long the name may go unchecked while the open file itself is unchanged and still linked.
constexpr int64_t kNameCheckNs = 20'000'000;

}  // namespace

// The open file and its line index are kept when the file is unchanged: the open file's own
// identity, size and modification time are checked at every reopen, and a file removed or
// replaced under its name shows as an open file with no link left. The name itself is looked
// up again at least every 20 ms, which also catches a replacement while other links remain.
bool ScriptReader::StillCurrent(const std::string& path) {
  if (fd_ < 0 || path != path_) return false;
  struct stat st {};
  if (fstat(fd_, &st) != 0 || st.st_nlink == 0) return false;
  if (!(Identity{st.st_dev, st.st_ino, st.st_size, ModifiedNs(st)} == identity_)) return false;
  int64_t now = MonotonicNs();
  if (now - nameCheckedNs_ < kNameCheckNs) return true;
  if (stat(path.c_str(), &st) != 0) return false;
  nameCheckedNs_ = now;
  return Identity{st.st_dev, st.st_ino, st.st_size, ModifiedNs(st)} == identity_;
}

void ScriptReader::Reopen(const std::string& path) {
  if (!StillCurrent(path)) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
      path_ = path;
      Fail(errno);
    }
    Load(path, Identity{st.st_dev, st.st_ino, st.st_size, ModifiedNs(st)});
    nameCheckedNs_ = MonotonicNs();
  }
  lineIndex_ = 0;
  Seek(0);
}

// Opens the file anew and scans it once for its end (the first Ctrl-Z) and for whether it
// holds any CR; the line index starts empty.
void ScriptReader::Load(const std::string& path, const Identity& identity) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  path_ = path;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(errno);
  fd_ = fd;
  identity_ = identity;
  lineStarts_.assign(1, 0);
  bufferLength_ = 0;
  bufferStart_ = 0;
  bool anyCr = false;
  off_t end = -1;
  off_t offset = 0;
  for (;;) {
    ssize_t n = pread(fd_, buffer_.data(), buffer_.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      uint8_t c = static_cast<uint8_t>(buffer_[i]);
      if (c == kCr) anyCr = true;
      if (c == kCtrlZ && end < 0) end = offset + i;
    }
    offset += n;
  }
  end_ = end >= 0 ? end : offset;
  lfEndsLines_ = !anyCr;
}

void ScriptReader::Seek(off_t offset) {
  position_ = offset;
  if (offset < bufferStart_ || offset > bufferStart_ + static_cast<off_t>(bufferLength_)) {
    bufferStart_ = offset;
    bufferLength_ = 0;
  }
}

int ScriptReader::NextByte() {
  if (position_ >= end_) return -1;
  off_t inBuffer = position_ - bufferStart_;
  if (inBuffer >= static_cast<off_t>(bufferLength_)) {
    bufferStart_ = position_;
    bufferLength_ = 0;
    for (;;) {
      ssize_t n = pread(fd_, buffer_.data(), buffer_.size(), position_);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail(errno);
      if (n == 0) {
        // The file shrank under us: what is gone counts as the end.
        end_ = position_;
        return -1;
      }
      bufferLength_ = static_cast<size_t>(n);
      break;
    }
    inBuffer = 0;
  }
  ++position_;
  return static_cast<uint8_t>(buffer_[inBuffer]);
}

void ScriptReader::ReadLine(CountedString& line) {
  line.Clear();
  const char lineEnd = static_cast<char>(lfEndsLines_ ? kLf : kCr);
  for (;;) {
    // Take the bytes up to the line end from the buffer in one step where possible.
    off_t inBuffer = position_ - bufferStart_;
    if (inBuffer < static_cast<off_t>(bufferLength_)) {
      const char* from = buffer_.data() + inBuffer;
      size_t available = std::min<off_t>(bufferLength_ - inBuffer, end_ - position_);
      const char* stop = static_cast<const char*>(std::memchr(from, lineEnd, available));
      size_t taken = stop ? static_cast<size_t>(stop - from) : available;
      line.Append(std::string_view(from, taken));
      position_ += static_cast<off_t>(taken);
      if (!stop && taken > 0) continue;
    }
    int c = NextByte();
    if (c < 0) break;
    if (c == static_cast<uint8_t>(lineEnd)) {
      // After a CR, one LF that directly follows it belongs to the line end.
      if (!lfEndsLines_ && position_ < end_) {
        int next = NextByte();
        if (next >= 0 && next != kLf) --position_;
      }
      break;
    }
    line.Append(static_cast<uint8_t>(c));
  }
  ++lineIndex_;
  if (lineIndex_ == lineStarts_.size()) lineStarts_.push_back(position_);
}

void ScriptReader::SkipLines(uint32_t count) {
  // Jump straight to the farthest known line start on the way, then read the rest.
  uint32_t known = static_cast<uint32_t>(lineStarts_.size() - 1);
  if (count > lineIndex_ && known > lineIndex_) {
    uint32_t target = count < known ? count : known;
    lineIndex_ = target;
    Seek(lineStarts_[target]);
  }
  CountedString scratch;
  while (lineIndex_ < count) {
    if (AtEnd()) {
      // Reading at the end of the file gives empty lines: nothing more can change.
      lineIndex_ = count;
      break;
    }
    ReadLine(scratch);
  }
}

}  // namespace kolu::engine
