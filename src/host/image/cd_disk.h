// A drive served from a CD-ROM image: an ISO 9660 image (.ISO), or a CUE sheet with its BIN
// (the first data track, MODE1/2048, MODE1/2352 or MODE2/2352), read through libiso9660 and
// libcdio. The names are those of the primary volume descriptor as the CD-ROM extension of DOS
// shows them: 8.3, upper case, without the version (";1"), Shift-JIS bytes as the disc holds
// them. The drive can only be read: every change fails as on a write-protected disk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/disk/disk.h"

namespace kolu::host::image {

/// The disc's tree, read whole when the drive is opened.
struct CdEntry {
  std::string Name;  ///< the DOS name
  bool Directory = false;
  uint32_t Lsn = 0;
  uint32_t Size = 0;
  std::vector<size_t> Children;  ///< in name order (directories)
};

/// Reads sectors of 2048 bytes of the disc.
class CdSectors {
 public:
  virtual ~CdSectors() = default;
  /// Reads `count` sectors from `lsn` on; false when they cannot be read.
  virtual bool Read(uint32_t lsn, uint32_t count, char* buffer) = 0;
};

class CdDisk : public Disk {
 public:
  /// Opens the image: nullptr and `error` (one line naming the file and what is wrong) when it
  /// cannot be a drive.
  static std::unique_ptr<CdDisk> Open(const std::string& path, std::string& error);
  ~CdDisk() override;

  std::optional<std::string> Resolve(const DiskPath&) override { return std::nullopt; }
  OpenResult Open(const DiskPath& path, OpenMode mode) override;
  OpenResult Create(const DiskPath& path) override;
  int Delete(const DiskPath& path) override;
  int MakeDirectory(const DiskPath& path) override;
  int RemoveDirectory(const DiskPath& path) override;
  int Replace(const DiskPath& from, const DiskPath& to) override;
  StampResult Stamp(const DiskPath& path) override;
  bool SameFile(DosFile& file, const DiskPath& path) override;
  bool ReadOnlyMedium(const DiskPath&) override { return true; }
  bool FindFirst(const DiskPath& pattern, uint8_t attributes, DosSearch& search) override;

 private:
  CdDisk(std::unique_ptr<CdSectors> sectors, std::vector<CdEntry> entries)
      : sectors_(std::move(sectors)), entries_(std::move(entries)) {}
  /// The entry a path names (0 for the root), or -1 with the error.
  long Locate(const DiskPath& path, int& error) const;
  /// The error of a change: missing folders are not found, the rest is write-protected.
  int ChangeError(const DiskPath& path) const;

  std::unique_ptr<CdSectors> sectors_;
  std::vector<CdEntry> entries_;
};

/// True when the file is a CD-ROM image by its name (.ISO, .CUE) or by the volume descriptor
/// at sector 16 ("CD001").
bool NamesCdImage(const std::string& path);

/// The DOS name the CD-ROM extension shows for a name on the disc ("README.TXT;1" is
/// README.TXT, "NOEXT.;1" is NOEXT); empty when DOS could not hold it.
std::string CdDosName(const std::string& discName);

}  // namespace kolu::host::image
