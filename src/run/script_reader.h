// The script file, read line by line by the DOS text-file rules.
//
// Every pass and every jump reopens the file at its first line. So that a jump does not cost
// time in proportion to its target's line number, the reader keeps the offset of every 32nd
// line start it has passed (a jump reads at most 31 lines on from there, and the index costs
// a quarter byte per line) and the exact starts of the lines jumped to last (a loop jumps to
// the same line again and again), and reuses them (and the open file) only while the file on
// its disk has the same stamp (identity, size and modification time) as when they were taken.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/disk/disk.h"
#include "run/counted_string.h"

namespace kolu::run {

class ScriptReader {
 public:
  ScriptReader() = default;
  ScriptReader(const ScriptReader&) = delete;
  ScriptReader& operator=(const ScriptReader&) = delete;

  /// Reopens the file at its first line; an I/O failure ends the program with its report.
  void Reopen(host::Disk& disk, const host::DiskPath& path);
  /// True when no character is left or the next one is Ctrl-Z.
  bool AtEnd() const { return position_ >= end_; }
  /// Reads one line (at most 255 bytes kept); at the end it gives an empty line.
  void ReadLine(language::CountedString& line);
  /// Reads and drops lines until `count` lines have been read since the reopen.
  void SkipLines(uint32_t count);

 private:
  bool StillCurrent(host::Disk& disk, const host::DiskPath& path);
  void Load(host::Disk& disk, const host::DiskPath& path, const host::FileStamp& stamp);
  void Seek(int64_t offset);
  int NextByte();  // -1 at the end of the readable text
  // Reads one line into `line`, or passes over it when `line` is null.
  void TakeLine(language::CountedString* line);
  [[noreturn]] void Fail(int err) const;

  host::DiskPath path_ = host::DiskPath::Host("");
  host::Disk* disk_ = nullptr;  // the disk the open file is on
  std::unique_ptr<host::DosFile> file_;
  host::FileStamp stamp_;
  int64_t nameCheckedNs_ = 0;
  bool lfEndsLines_ = false;  // the file holds no CR at all
  int64_t end_ = 0;           // offset of the first Ctrl-Z, or the size
  int64_t position_ = 0;      // offset of the next byte to be read
  uint32_t lineIndex_ = 0;    // lines read since the last reopen
  /// Lines per entry of the line index.
  static constexpr uint32_t kIndexBlock = 32;
  std::vector<int64_t> blockStarts_;  // blockStarts_[k]: offset after k * kIndexBlock lines
  struct Target {
    uint32_t Line = 0;  // lines read before it; 0 marks an unused place
    int64_t Offset = 0;
  };
  std::array<Target, 16> targets_{};  // the lines jumped to last, by their number modulo 16

  std::vector<char> buffer_ = std::vector<char>(1 << 16);
  int64_t bufferStart_ = 0;  // file offset of buffer_[0]
  size_t bufferLength_ = 0;
};

}  // namespace kolu::run
