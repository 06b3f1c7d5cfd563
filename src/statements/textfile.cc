// Text-file statements: EXCHANGE, APPEND and GETSTRING on the text file named on the command
// line. The file is a DOS text file: lines end in CR LF (a CR alone ends one too, an LF alone
// is a character), a Ctrl-Z ends the text, a last line without CR LF counts, and an empty file
// still yields one empty line. Every statement opens the file anew and closes it again; any
// failure ends the program with the numbered I/O error report.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "host/disk/disk.h"
#include "host/text/charset.h"
#include "language/arguments.h"
#include "language/evaluators.h"
#include "language/scanners.h"
#include "language/tables.h"
#include "language/text_helpers.h"
#include "run/program_end.h"
#include "run/reporters.h"
#include "statements/argument_forms.h"
#include "statements/statements.h"

namespace kolu::statements {
namespace {

using namespace language;
using host::DiskPath;
using host::OpenMode;

constexpr std::string_view kTempFileName = "KOLUTEMP.@@@";
constexpr char kCtrlZ = 0x1A;
/// A line is compared, and delivered, by its first 255 bytes.
constexpr size_t kLineLimit = 255;
/// APPEND looks for a Ctrl-Z in this many bytes at the end of the file.
constexpr int64_t kAppendTail = 128;
constexpr size_t kBufferSize = size_t{64} << 10;

// The text of an argument; a STRING variable whose value is empty is passed over.
CountedString ArgumentText(RunState& state, const CountedString& argument) {
  return VariableFirstText(state, argument, EmptyVariable::kPassedOver);
}

// The text file and its temporary file are named as the disk takes them (a host path, or a DOS
// path when the command line gave a drive letter); the report shows either in UTF-8.
using run::CloseFile;
using run::FailIo;

// Reads the text file line by line, by the DOS rules.
class LineReader {
 public:
  LineReader(host::DosFile& file, const DiskPath& name) : file_(file), name_(name), buffer_(kBufferSize) {}

  /// True at the physical end of the file or at a Ctrl-Z.
  bool AtEnd() { return (pos_ == length_ && !Fill()) || buffer_[pos_] == kCtrlZ; }

  /// Hands the next bytes of the current line, at most `limit`, to `take` piece by piece (each
  /// piece lies in the buffer, so a line of any length passes through a fixed amount of memory).
  /// True when the line ended, its line end consumed; false when bytes of it are left.
  template <typename Take>
  bool ReadLinePart(size_t limit, Take&& take) {
    for (;;) {
      if (pos_ == length_ && !Fill()) return true;
      const char* start = buffer_.data() + pos_;
      const size_t available = std::min(length_ - pos_, limit);
      const char* stop = std::find_if(start, start + available, IsLineStop);
      const auto taken = static_cast<size_t>(stop - start);
      if (taken > 0) take(std::string_view(start, taken));
      pos_ += taken;
      limit -= taken;
      if (taken == available) {
        if (limit > 0) continue;
        if (pos_ == length_ && !Fill()) return true;
        if (!IsLineStop(buffer_[pos_])) return false;
      }
      if (buffer_[pos_] == kCtrlZ) return true;
      ++pos_;  // the CR, and one LF right after it
      if ((pos_ < length_ || Fill()) && buffer_[pos_] == '\n') ++pos_;
      return true;
    }
  }

  /// The first 255 bytes of the next line, which are what a prefix is compared with; `ended`
  /// tells whether the line ended within them.
  CountedString ReadHead(bool& ended) {
    std::string head;
    ended = ReadLinePart(kLineLimit, [&](std::string_view piece) { head.append(piece); });
    return CountedString(head);
  }

  /// Passes over the rest of the current line and its line end.
  void SkipRest() {
    ReadLinePart(SIZE_MAX, [](std::string_view) {});
  }

 private:
  static bool IsLineStop(char c) { return c == '\r' || c == kCtrlZ; }

  bool Fill() {
    if (end_) return false;
    host::IoResult got = file_.Read(buffer_.data(), buffer_.size());
    if (!got.Ok()) FailIo(got.Error, false, name_);
    pos_ = 0;
    length_ = static_cast<size_t>(got.Count);
    end_ = length_ == 0;
    return !end_;
  }

  host::DosFile& file_;
  const DiskPath& name_;
  std::vector<char> buffer_;
  size_t pos_ = 0, length_ = 0;
  bool end_ = false;
};

// Writes lines, each followed by CR LF, through a buffer; a disk that takes fewer bytes than
// were written is full.
class LineWriter {
 public:
  LineWriter(host::DosFile& file, const DiskPath& name) : file_(file), name_(name) { buffer_.reserve(kBufferSize); }

  /// Writes a line and CR LF.
  void Put(std::string_view line) {
    Append(line);
    EndLine();
  }

  /// Writes bytes of a line.
  void Append(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > kBufferSize) Flush();
    if (bytes.size() > kBufferSize) {
      WriteOut(bytes);
      return;
    }
    buffer_.append(bytes);
  }

  void EndLine() { Append("\r\n"); }

  void Flush() {
    WriteOut(buffer_);
    buffer_.clear();
  }

 private:
  void WriteOut(std::string_view bytes) {
    if (bytes.empty()) return;
    host::IoResult put = file_.Write(bytes.data(), bytes.size());
    if (!put.Ok()) FailIo(put.Error, true, name_);
    if (put.Count < static_cast<int64_t>(bytes.size())) FailIo(ENOSPC, true, name_);
  }

  host::DosFile& file_;
  const DiskPath& name_;
  std::string buffer_;
};

host::OpenResult OpenTextFile(host::Disk& disk, const DiskPath& name, OpenMode mode) {
  host::OpenResult file = disk.Open(name, mode);
  if (!file.File) FailIo(file.Error, false, name);
  return file;
}

// Moves the file pointer; the new position, or the end of the program with the I/O report.
int64_t SeekOrFail(host::DosFile& file, int64_t offset, host::SeekFrom from, const DiskPath& name) {
  host::IoResult at = file.Seek(offset, from);
  if (!at.Ok()) FailIo(at.Error, false, name);
  return at.Count;
}

}  // namespace

// EXCHANGE(prefix, replacement): every line that begins with the prefix becomes prefix +
// replacement, the other lines stay whole. The new text is written to "KOLUTEMP.@@@" beside the
// text file, put on the disk, and then takes the text file's place in one step: at no instant
// is the text file missing or half written.
void ExchangeStatement(RunState& state, const CountedString& line) {
  TakeArguments(state, line, forms::kExchange);
  const CountedString first = state.ArgSlots[1], second = state.ArgSlots[2];
  const CountedString prefix = ArgumentText(state, first);
  const CountedString replacement = ArgumentText(state, second);
  CountedString replaced = prefix;
  replaced.Append(replacement);

  const DiskPath& textName = state.TextPath;
  host::Disk& disk = *state.Host.Disk;
  host::OpenResult in = OpenTextFile(disk, textName, OpenMode::kRead);
  // The temporary file is made anew beside the file the text file's name leads to, and is
  // removed again on every way out until it has taken that file's place.
  host::ReplacementResult out = disk.BeginReplacement(state.TextPath, kTempFileName);
  const DiskPath& tempName = out.Name;
  if (!out.File) FailIo(out.Error, true, out.AtTarget ? textName : tempName);

  LineReader reader(*in.File, textName);
  LineWriter writer(out.File->File(), tempName);
  do {
    bool ended = false;
    const CountedString head = reader.ReadHead(ended);
    if (StartsWith(head, prefix)) {
      writer.Put(replaced.View());
      if (!ended) reader.SkipRest();
      continue;
    }
    // Any other line stays whole, however long.
    writer.Append(head.View());
    if (!ended) reader.ReadLinePart(SIZE_MAX, [&](std::string_view piece) { writer.Append(piece); });
    writer.EndLine();
  } while (!reader.AtEnd());
  writer.Flush();
  CloseFile(*in.File, false, textName);
  if (int err = out.File->File().Sync()) FailIo(err, true, tempName);
  if (int err = out.File->Complete()) FailIo(err, true, tempName);
  if (int err = out.File->Place(true)) FailIo(err, true, textName);
}

// APPEND(text): adds the text and CR LF at the end of the text file, over a Ctrl-Z that ends
// it. No line end is put in front: a last line without one is joined to the text.
void AppendStatement(RunState& state, const CountedString& line) {
  TakeArguments(state, line, forms::kAppend);
  const CountedString first = state.ArgSlots[1];
  const CountedString text = ArgumentText(state, first);

  const DiskPath& textName = state.TextPath;
  host::Disk& disk = *state.Host.Disk;
  host::OpenResult file = OpenTextFile(disk, textName, OpenMode::kReadWrite);
  const int64_t size = SeekOrFail(*file.File, 0, host::SeekFrom::kEnd, textName);
  int64_t tailStart = std::max<int64_t>(0, size - kAppendTail);
  std::string tail(static_cast<size_t>(size - tailStart), '\0');
  SeekOrFail(*file.File, tailStart, host::SeekFrom::kStart, textName);
  size_t got = 0;
  while (got < tail.size()) {
    host::IoResult r = file.File->Read(tail.data() + got, tail.size() - got);
    if (!r.Ok()) FailIo(r.Error, false, textName);
    if (r.Count == 0) break;
    got += static_cast<size_t>(r.Count);
  }
  size_t ctrlZ = std::string_view(tail.data(), got).find(kCtrlZ);
  if (ctrlZ != std::string_view::npos) {
    SeekOrFail(*file.File, tailStart + static_cast<int64_t>(ctrlZ), host::SeekFrom::kStart, textName);
    if (int err = file.File->Truncate()) FailIo(err, true, textName);
  }
  const int64_t appendAt = SeekOrFail(*file.File, 0, host::SeekFrom::kEnd, textName);
  try {
    LineWriter writer(*file.File, textName);
    writer.Put(text.View());
    writer.Flush();
  } catch (const run::ProgramEnd&) {
    // A write that failed part-way (a full disk) would leave half a line at the end of the
    // text file: cut it off again, so the file ends as it did before the APPEND.
    if (file.File->Seek(appendAt, host::SeekFrom::kStart).Ok()) file.File->Truncate();
    throw;
  }
  CloseFile(*file.File, true, textName);
}

// S = GETSTRING(prefix): the rest of the last line that begins with the prefix, or empty text.
// The whole file is read.
CountedString GetStringStatement(RunState& state, const CountedString& rightPart) {
  TakeArguments(state, rightPart, forms::kGetString);
  const CountedString first = state.ArgSlots[1];
  const CountedString prefix = ArgumentText(state, first);

  const DiskPath& textName = state.TextPath;
  host::Disk& disk = *state.Host.Disk;
  host::OpenResult file = OpenTextFile(disk, textName, OpenMode::kRead);
  CountedString result;
  LineReader reader(*file.File, textName);
  do {
    bool ended = false;
    const CountedString head = reader.ReadHead(ended);
    if (!ended) reader.SkipRest();
    if (StartsWith(head, prefix)) result = AfterPrefix(head, prefix);
  } while (!reader.AtEnd());
  CloseFile(*file.File, false, textName);
  return result;
}

}  // namespace kolu::statements
