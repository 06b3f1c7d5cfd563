// The install journal's file: a versioned sequence of records, each written (and, where the
// change it announces depends on it, put on the disk) before that change is made. The format
// is described in docs/journal.md.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/disk/disk.h"

namespace kolu::tools {

inline constexpr std::string_view kJournalMagic = "kolu-journal";
inline constexpr int kJournalVersion = 2;

/// A path in a record: "dos:" or "host:", then the bytes with every byte outside "!" to "~",
/// and "%" itself, written as "%XX".
std::string EncodePath(const host::DiskPath& path);
std::optional<host::DiskPath> DecodePath(std::string_view field);
std::string Escape(std::string_view bytes);
std::string Unescape(std::string_view field);

/// The running check of a journal: CRC-32 over every byte before it.
std::string CheckField(uint32_t crc);

/// One record: its kind, its fields (the check field taken off), its number from 1, and where
/// in the journal file the bytes that follow the line lie (old-file only; they are read from
/// the file when needed, so that a large saved file is never held whole).
struct JournalRecord {
  std::string Kind;
  std::vector<std::string> Fields;
  size_t Number = 0;
  int64_t PayloadOffset = -1;
  int64_t PayloadSize = 0;
};

/// Appends records to a new journal file.
class JournalWriter {
 public:
  JournalWriter() = default;
  ~JournalWriter();
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  /// Creates the file (never over an existing one: that may be the journal of another
  /// installation) and writes the header; the host error number, or 0.
  int Create(const std::string& name);
  /// Appends one record line; with `durable`, it is on the disk when this returns, and so is
  /// every record before it. Without, it survives the end of the program, and reaches the
  /// disk with the next durable one. On a failure
  /// the journal is cut back to where it was, and the error is returned.
  int Append(std::string_view kind, const std::vector<std::string>& fields, bool durable);
  /// Appends an old-file record whose bytes are the content of `file` from its start.
  int AppendContent(const host::DiskPath& path, host::DosFile& file);
  /// Puts everything written on the disk.
  int Sync();

 private:
  int WriteAll(std::string_view bytes);
  int CutBack(off_t to, uint32_t crc, int err);
  /// Puts the journal on the disk, its name included.
  int MakeDurable();
  int fd_ = -1;
  /// The CRC-32 of every byte written so far.
  uint32_t crc_ = 0;
  /// The journal's folder, until its name has been put on the disk.
  std::string folder_;
};

/// Reads a journal. A record that is cut short (the installation was stopped while writing it)
/// ends the journal: the change it announced was never made. A record whose check does not
/// match what comes before it (the journal was damaged or edited) makes the journal an error:
/// no record of it is to be trusted. The error text is empty when the file could be read.
struct JournalContent {
  std::string Path;
  int Version = 0;
  std::vector<JournalRecord> Records;
  bool CutShort = false;
  /// The journal is damaged or edited (Error says where); the file could be read.
  bool Damaged = false;
  std::string Error;
};
JournalContent ReadJournal(const std::string& name);

/// Reads `size` bytes of an old-file record's saved content from `offset` within it into
/// `buffer`, from the journal file open as `fd`; the host error number, or 0.
int ReadPayload(int fd, const JournalRecord& record, int64_t offset, char* buffer, size_t size);

}  // namespace kolu::tools
