// Where the FAT filesystem of an image lies inside its file: the container formats of PC-98
// floppy and hard-disk images, read from their own headers, and the PC-98 partition table.
//
// Floppies: raw images (no header: the filesystem starts at byte 0), FDI (a header of eight
// little-endian 32-bit fields), D88/88D (every sector with its own header, in any order, read
// through a sector map), DIM (a 256-byte header, then the tracks). Hard disks: HDI (the FDI
// header), NHD ("T98HDDIMAGE.R0"), and raw images; a hard disk holds a PC-98 partition table in
// its second physical sector, whose FAT partitions can be drives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/image/image_store.h"

namespace kolu::host::image {

/// The bytes of one filesystem: either a run of the file (Base, Length) or, for images whose
/// sectors lie in any order, a map of the file offset of each sector (-1: the image lacks it).
struct Layout {
  uint64_t Base = 0;
  uint64_t Length = 0;
  uint32_t SectorSize = 0;             ///< sector of the map; 0 for a plain run
  std::vector<int64_t> SectorOffsets;  ///< file offset of each sector of the map
  /// Not empty: the filesystem may only be read, and this says why.
  std::string WriteRefusal;
};

struct LayoutResult {
  Layout Where;
  std::string Error;  ///< not empty: the image cannot be a drive (what is wrong, without its name)
};

/// Finds the filesystem of partition `partition` (1 = the first, counted over the table's
/// entries; 0 = the first FAT partition, or the whole disk when it holds no partition table).
LayoutResult FindFilesystem(const ImageStore& store, int partition);

/// The bytes of one filesystem in its image, as the run sees them.
class Volume {
 public:
  Volume(ImageStore& store, Layout layout) : store_(store), layout_(std::move(layout)) {}
  uint64_t Length() const { return layout_.Length; }
  const std::string& WriteRefusal() const { return layout_.WriteRefusal; }
  int Read(uint64_t offset, char* buffer, size_t size) const;
  int Write(uint64_t offset, const char* buffer, size_t size);

 private:
  ImageStore& store_;
  Layout layout_;
};

}  // namespace kolu::host::image
