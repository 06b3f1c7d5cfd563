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
  uint32_t TrackSectors = 0;  ///< sectors per track of the map (two heads)
};

struct LayoutResult {
  Layout Where;
  std::string Error;  ///< not empty: the image cannot be a drive (what is wrong, without its name)
};

/// Finds the filesystem of partition `partition` (1 = the first, counted over the table's
/// entries; 0 = the first FAT partition, or the whole disk when it holds no partition table).
LayoutResult FindFilesystem(const ImageStore& store, int partition);

/// One entry of a PC-98 partition table, as stored and as byte offsets on the disk.
struct PartitionEntry {
  int Number = 0;  ///< 1 for the table's first entry
  uint8_t Mid = 0, Sid = 0;
  uint32_t StartCylinder = 0, StartHead = 0, StartSector = 0;
  uint32_t EndCylinder = 0, EndHead = 0, EndSector = 0;
  std::string Name;    ///< the stored name (Shift-JIS), trailing blanks and NULs removed
  uint64_t Start = 0;  ///< byte offset on the disk
  uint64_t End = 0;    ///< byte offset after its last sector; 0 when the table gives none that fits
  bool Fat = false;    ///< the system id is a FAT12 or FAT16 one
};

/// What an image is: its container, where the disk's sectors lie, the geometry and the
/// partition table.
struct DiskDescription {
  std::string Container;  ///< "raw", "FDI", "HDI", "NHD", "D88", "DIM"
  bool Floppy = false;
  uint64_t Base = 0;    ///< where the disk's first sector starts in the file (0 for a sector map)
  uint64_t Length = 0;  ///< the bytes of the disk
  uint32_t SectorSize = 0, Sectors = 0, Heads = 0, Cylinders = 0;  ///< 0 when nothing gives them
  bool Partitioned = false;                                        ///< a partition table leads to a FAT partition
  std::vector<PartitionEntry> Partitions;
  std::string Error;  ///< not empty: the container itself is malformed
};

/// Describes the image's disk (a raw hard disk's geometry is the one FindFilesystem guesses).
DiskDescription DescribeDisk(const ImageStore& store);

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
