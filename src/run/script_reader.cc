#include "run/script_reader.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "run/program_end.h"

namespace kolu::run {

using language::CountedString;

namespace {
constexpr uint8_t kCtrlZ = 0x1A;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
}  // namespace

void ScriptReader::Fail(int err) const { run::IoError(run::IoErrorFromErrno(err, false), path_); }

namespace {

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
bool ScriptReader::StillCurrent(host::Disk& disk, const host::DiskPath& path) {
  if (!file_ || &disk != disk_ || !(path == path_)) return false;
  host::StampResult open = file_->Stamp();
  if (!open.Ok() || open.Unlinked || !(open.Stamp == stamp_)) return false;
  int64_t now = MonotonicNs();
  if (now - nameCheckedNs_ < kNameCheckNs) return true;
  host::StampResult named = disk.Stamp(path);
  if (!named.Ok()) return false;
  nameCheckedNs_ = now;
  return named.Stamp == stamp_;
}

void ScriptReader::Reopen(host::Disk& disk, const host::DiskPath& path) {
  if (!StillCurrent(disk, path)) {
    host::StampResult named = disk.Stamp(path);
    if (!named.Ok()) {
      path_ = path;
      Fail(named.Error);
    }
    Load(disk, path, named.Stamp);
    nameCheckedNs_ = MonotonicNs();
  }
  lineIndex_ = 0;
  Seek(0);
}

// Opens the file anew and scans it once for its end (the first Ctrl-Z) and for whether it
// holds any CR; the line index starts empty.
void ScriptReader::Load(host::Disk& disk, const host::DiskPath& path, const host::FileStamp& stamp) {
  file_.reset();
  disk_ = &disk;
  path_ = path;
  host::OpenResult opened = disk.Open(path, host::OpenMode::kRead);
  if (!opened.File) Fail(opened.Error);
  file_ = std::move(opened.File);
  stamp_ = stamp;
  blockStarts_.assign(1, 0);
  targets_ = {};
  bufferLength_ = 0;
  bufferStart_ = 0;
  bool anyCr = false;
  int64_t end = -1;
  int64_t offset = 0;
  for (;;) {
    host::IoResult got = file_->ReadAt(offset, buffer_.data(), buffer_.size());
    if (!got.Ok()) Fail(got.Error);
    int64_t n = got.Count;
    if (n == 0) break;
    for (int64_t i = 0; i < n; ++i) {
      uint8_t c = static_cast<uint8_t>(buffer_[i]);
      if (c == kCr) anyCr = true;
      if (c == kCtrlZ && end < 0) end = offset + i;
    }
    offset += n;
  }
  end_ = end >= 0 ? end : offset;
  lfEndsLines_ = !anyCr;
}

void ScriptReader::Seek(int64_t offset) {
  position_ = offset;
  if (offset < bufferStart_ || offset > bufferStart_ + static_cast<int64_t>(bufferLength_)) {
    bufferStart_ = offset;
    bufferLength_ = 0;
  }
}

int ScriptReader::NextByte() {
  if (position_ >= end_) return -1;
  int64_t inBuffer = position_ - bufferStart_;
  if (inBuffer >= static_cast<int64_t>(bufferLength_)) {
    bufferStart_ = position_;
    bufferLength_ = 0;
    host::IoResult got = file_->ReadAt(position_, buffer_.data(), buffer_.size());
    if (!got.Ok()) Fail(got.Error);
    if (got.Count == 0) {
      // The file shrank under us: what is gone counts as the end.
      end_ = position_;
      return -1;
    }
    bufferLength_ = static_cast<size_t>(got.Count);
    inBuffer = 0;
  }
  ++position_;
  return static_cast<uint8_t>(buffer_[inBuffer]);
}

void ScriptReader::ReadLine(CountedString& line) { TakeLine(&line); }

void ScriptReader::TakeLine(CountedString* line) {
  if (line != nullptr) line->Clear();
  const char lineEnd = static_cast<char>(lfEndsLines_ ? kLf : kCr);
  for (;;) {
    // Take the bytes up to the line end from the buffer in one step where possible.
    int64_t inBuffer = position_ - bufferStart_;
    if (inBuffer < static_cast<int64_t>(bufferLength_)) {
      const char* from = buffer_.data() + inBuffer;
      size_t available = std::min<int64_t>(bufferLength_ - inBuffer, end_ - position_);
      const char* stop = static_cast<const char*>(std::memchr(from, lineEnd, available));
      size_t taken = stop ? static_cast<size_t>(stop - from) : available;
      if (line != nullptr) line->Append(std::string_view(from, taken));
      position_ += static_cast<int64_t>(taken);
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
    if (line != nullptr) line->Append(static_cast<uint8_t>(c));
  }
  ++lineIndex_;
  if (lineIndex_ % kIndexBlock == 0 && lineIndex_ / kIndexBlock == blockStarts_.size())
    blockStarts_.push_back(position_);
}

void ScriptReader::SkipLines(uint32_t count) {
  Target& recent = targets_[count % targets_.size()];
  if (recent.Line == count && count > lineIndex_) {
    lineIndex_ = count;
    Seek(recent.Offset);
    return;
  }
  // Jump straight to the farthest known block start on the way, then pass over the rest.
  const uint32_t known = static_cast<uint32_t>(blockStarts_.size() - 1);
  const uint32_t block = std::min(count / kIndexBlock, known);
  if (block * kIndexBlock > lineIndex_) {
    lineIndex_ = block * kIndexBlock;
    Seek(blockStarts_[block]);
  }
  while (lineIndex_ < count) {
    if (AtEnd()) {
      // Reading at the end of the file gives empty lines: nothing more can change.
      lineIndex_ = count;
      break;
    }
    TakeLine(nullptr);
  }
  if (lineIndex_ == count && count % kIndexBlock != 0) recent = {count, position_};
}

}  // namespace kolu::run
