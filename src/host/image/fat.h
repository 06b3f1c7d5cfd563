// FAT12 and FAT16 as PC-98 MS-DOS wrote them: the logical sector size from the boot sector
// (256 to 4096 bytes), 8.3 names in Shift-JIS stored as DOS stores them, no long names
// written (those found are passed over).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/image/container.h"

namespace kolu::host::image {

/// The 11 name bytes of a directory entry: the name padded with blanks to 8, the extension to 3.
using ShortName = std::array<uint8_t, 11>;

/// The stored form of a DOS name: letters raised, the name cut to 8 and the extension to 3
/// bytes as DOS cuts them (never inside a double-byte character), a first byte E5h stored as
/// 05h. False for a name that DOS could not store ("." and ".." included).
bool ToShortName(std::string_view name, ShortName& stored);
/// The DOS name ("NAME.EXT") a stored name stands for.
std::string FromShortName(const ShortName& stored);

/// One 32-byte slot of a directory and where it lies in the volume.
struct DirSlot {
  uint64_t Offset = 0;
  std::array<uint8_t, 32> Bytes{};
  bool Unused() const { return Bytes[0] == 0x00 || Bytes[0] == 0xE5; }
  /// A file or directory (not a free slot, a long-name piece or a volume label).
  bool IsEntry() const { return !Unused() && (Bytes[11] & 0x08) == 0; }
  ShortName Name() const;
  uint8_t Attribute() const { return Bytes[11]; }
  uint32_t FirstCluster() const { return Bytes[26] | (Bytes[27] << 8); }
  uint32_t Size() const {
    return Bytes[28] | (Bytes[29] << 8) | (Bytes[30] << 16) | (static_cast<uint32_t>(Bytes[31]) << 24);
  }
  void SetFirstCluster(uint32_t c) { Bytes[26] = c & 0xFF, Bytes[27] = (c >> 8) & 0xFF; }
  void SetSize(uint32_t n) {
    Bytes[28] = n & 0xFF, Bytes[29] = (n >> 8) & 0xFF, Bytes[30] = (n >> 16) & 0xFF, Bytes[31] = n >> 24;
  }
  /// Sets the time and date of the last change to now (local time).
  void Stamp();
};

/// One directory as the run sees it, kept current by the run's own writes to its slots: every
/// slot, and its entries by name, so that a look-up costs the same in a folder of 30,000 files
/// as in one of ten.
struct DirectoryIndex {
  std::vector<DirSlot> Slots;
  /// The entries before the end mark by their stored name raised to upper case: the first slot
  /// that holds each.
  std::unordered_map<std::string, size_t> Names;
  size_t End = 0;           ///< the index of the end mark (a slot whose first byte is 00h), or the count
  size_t FreeHint = 0;      ///< no unused slot lies before this index
  bool Duplicates = false;  ///< two entries hold one name (a damaged directory)
  uint64_t Version = 0;     ///< new with every change (unique in the filesystem), for listings made from it
};

class FatFilesystem {
 public:
  /// The filesystem of the volume, checked whole (its boot sector, its FAT and every chain of
  /// its tree): nullptr and `error` when it is malformed.
  static std::unique_ptr<FatFilesystem> Mount(Volume& volume, std::string& error);
  /// The same with only the boot sector checked and the FAT read: for tools that look for
  /// damage in the tree themselves.
  static std::unique_ptr<FatFilesystem> MountUnchecked(Volume& volume, std::string& error);

  Volume& Disk() { return volume_; }
  uint32_t ClusterBytes() const { return clusterBytes_; }
  uint32_t FreeClusters() const { return freeCount_; }
  bool Fat16() const { return fat16_; }
  uint32_t SectorBytes() const { return sectorBytes_; }
  /// The data clusters: numbers 2 .. Clusters() + 1.
  uint32_t Clusters() const { return clusters_; }
  uint32_t FatCopies() const { return fatCopies_; }
  uint64_t FatStart() const { return fatStart_; }
  uint64_t FatBytes() const { return fatBytes_; }
  uint64_t RootSlots() const { return rootSlots_; }
  /// The FAT's entry of a cluster as stored (0 free, the end marks from FF8h or FFF8h on).
  uint32_t FatEntry(uint32_t cluster) const { return Entry(cluster); }
  /// The first value of the FAT that marks the end of a chain.
  uint32_t EndMark() const { return fat16_ ? 0xFFF8u : 0xFF8u; }

  /// The slots of a directory (0: the root), every one of them, read from the volume.
  int ReadDirectory(uint32_t cluster, std::vector<DirSlot>& slots) const;
  /// How deep the directory at `directory` lies: 0 for the root, 1 for one in the root...
  /// (kDeepestDirectory + 1 when deeper, or when its chain of ".." cannot be read).
  int DepthOf(uint32_t directory) const;
  /// The deepest a directory may lie: a disk with one deeper is refused as one DOS cannot reach.
  static constexpr int kDeepestDirectory = 64;
  /// The index of a directory (0: the root), read once and kept current; nullptr and `error`
  /// when it cannot be read.
  const DirectoryIndex* Directory(uint32_t cluster, int& error);
  /// The entry of `name` (any case) in the directory, or nullptr.
  const DirSlot* Find(uint32_t cluster, std::string_view name, int& error);
  int WriteSlot(const DirSlot& slot);
  /// Writes the first byte of the slot at `offset` (E5h: deleted, 00h: the end mark).
  int WriteSlotMark(uint64_t offset, uint8_t mark);
  /// The index in its directory of the slot at `offset`, when that directory is indexed.
  bool SlotIndex(uint64_t offset, size_t& index) const {
    auto place = slotPlaces_.find(offset);
    if (place == slotPlaces_.end()) return false;
    index = place->second.second;
    return true;
  }
  /// How often the run has written the slot at `offset`: with the entry's DOS time (2-second
  /// steps) it tells one state of a file from another.
  uint64_t Generation(uint64_t offset) const {
    auto it = generations_.find(offset);
    return it == generations_.end() ? 0 : it->second;
  }
  /// A slot free for a new entry in the directory, growing a subdirectory by a cluster when it
  /// has none; ENOSPC when the root is full or the disk has no free cluster.
  int FreeSlot(uint32_t cluster, DirSlot& slot);

  /// The cluster after `cluster` in its chain, or 0 at the chain's end.
  uint32_t Next(uint32_t cluster) const;
  /// A free cluster linked after `last` (0: a new chain), zeroed when `zero`; ENOSPC when none.
  int Allocate(uint32_t last, uint32_t& cluster, bool zero);
  /// Frees the chain from `first` on.
  void FreeChain(uint32_t first);
  /// Makes `cluster` the end of its chain and frees what followed it.
  void CutAfter(uint32_t cluster);
  uint64_t ClusterOffset(uint32_t cluster) const {
    return dataStart_ + static_cast<uint64_t>(cluster - 2) * clusterBytes_;
  }

  /// Writes the FAT into every copy on the volume, when it changed.
  int Flush();

 private:
  explicit FatFilesystem(Volume& volume) : volume_(volume) {}
  uint32_t Entry(uint32_t cluster) const;
  void SetEntry(uint32_t cluster, uint32_t value);
  std::string Check(bool tree);
  std::string CheckTree(uint32_t cluster, int depth, std::vector<uint8_t>& used);

  Volume& volume_;
  bool fat16_ = false;
  uint32_t sectorBytes_ = 0;
  uint32_t clusterBytes_ = 0;
  uint32_t clusters_ = 0;  // data clusters: numbers 2 .. clusters_ + 1
  uint32_t fatCopies_ = 0;
  uint64_t fatStart_ = 0, fatBytes_ = 0, rootStart_ = 0, rootSlots_ = 0, dataStart_ = 0;
  std::vector<uint8_t> fat_;
  bool fatChanged_ = false;
  uint32_t freeCount_ = 0;
  uint32_t nextFree_ = 2;
  std::unordered_map<uint64_t, uint64_t> generations_;
  void Index(DirectoryIndex& dir, size_t from, size_t to);
  void SlotChanged(uint64_t offset, const uint8_t* bytes, size_t size);
  void Forget(uint32_t cluster);
  std::unordered_map<uint32_t, DirectoryIndex> directories_;
  uint64_t versions_ = 0;
  /// Where each slot of an indexed directory lies: the directory and the slot's index.
  std::unordered_map<uint64_t, std::pair<uint32_t, size_t>> slotPlaces_;
};

/// The key of a stored name in DirectoryIndex::Names.
std::string NameKey(const uint8_t* stored);

}  // namespace kolu::host::image
