// New disk images and new containers of a disk: the floppy formats PC-98 DOS formats, a FAT12
// or FAT16 filesystem laid out as it lays one out, the PC-98 partition table of a hard disk,
// and the container files (raw, FDI, HDI, NHD, D88, DIM) written around a disk's sectors.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kolu::host::image {

/// A floppy format, with the boot-sector values PC-98 DOS formats it with.
struct FloppyFormat {
  std::string_view Name;  ///< "2HD", "2HC", "1.44M", "640K", "720K"
  uint32_t SectorSize, Sectors, Heads, Cylinders;
  uint8_t Media;
  uint32_t ClusterSectors, RootEntries, FatSectors;
  uint8_t FdiType;  ///< the FDI header's type field
  uint8_t D88Media;
  int DimMedia;  ///< the DIM header's media byte, -1 when DIM has none for the format
  uint64_t Bytes() const { return uint64_t{SectorSize} * Sectors * Heads * Cylinders; }
};

/// The format of that name (any case), or nullptr.
const FloppyFormat* FindFloppyFormat(std::string_view name);
/// The format of a disk of that geometry, or nullptr.
const FloppyFormat* FloppyFormatOf(uint32_t sectorSize, uint32_t sectors, uint32_t heads, uint32_t cylinders);

/// The containers a file's name asks for.
enum class ContainerKind { kRaw, kFdi, kD88, kDim, kHdi, kNhd, kUnsupported };
/// The container of a new image, by the file's extension (any other is raw).
ContainerKind ContainerOfName(const std::string& path);
std::string_view ContainerName(ContainerKind kind);
bool IsFloppyContainer(ContainerKind kind);

struct Geometry {
  uint32_t SectorSize = 0, Sectors = 0, Heads = 0, Cylinders = 0;
  uint64_t Bytes() const { return uint64_t{SectorSize} * Sectors * Heads * Cylinders; }
};

/// Bytes at an offset of a disk that is otherwise zero.
struct Piece {
  uint64_t Offset = 0;
  std::vector<uint8_t> Bytes;
};

/// What a new FAT filesystem is made of.
struct FatLayout {
  uint64_t Bytes = 0;           ///< the room it has
  uint32_t SectorSize = 0;      ///< logical sector
  uint32_t ClusterSectors = 0;  ///< 0: the smallest that keeps the clusters within FAT16's
  uint32_t RootEntries = 0;
  uint32_t FatSectors = 0;  ///< 0: as the clusters need
  uint8_t Media = 0xF8;
  uint32_t TrackSectors = 0, Heads = 0;
  uint32_t HiddenSectors = 0;
  std::string Label;  ///< Shift-JIS, at most 11 bytes; empty for none
  uint32_t Serial = 0;
};

/// The pieces of a blank FAT filesystem (boot sector, FATs, root directory), offsets from its
/// start; empty and `error` when it cannot be made in that room. `fat16` tells which it is.
std::vector<Piece> MakeFat(const FatLayout& layout, bool& fat16, std::string& error);

/// The geometry of a hard disk that holds partitions of the given sizes after its first
/// cylinder (which holds the boot sector and the partition table).
Geometry HardDiskGeometry(uint32_t sectorSize, const std::vector<uint64_t>& partitionBytes);

/// The pieces of a blank hard disk: no boot loader, the PC-98 partition table and a FAT
/// filesystem in each partition (1024-byte logical sectors, as PC-98 DOS formats them).
std::vector<Piece> MakeHardDisk(const Geometry& geometry, const std::vector<uint64_t>& partitionBytes,
                                const std::string& label, std::string& error);

/// Reads `size` bytes of the disk at `offset` (0 or an errno value).
using DiskReader = std::function<int(uint64_t offset, char* buffer, size_t size)>;

/// Writes the container file `fd` (empty) around the disk: its header, then its sectors as the
/// container stores them. Zero runs of a plain container are left as holes. An errno value,
/// or EINVAL with `error` when the container cannot hold that disk.
int WriteContainer(int fd, ContainerKind kind, const Geometry& geometry, const DiskReader& read, std::string& error);

}  // namespace kolu::host::image
