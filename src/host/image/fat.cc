/*
 * Mounts a FAT12 or FAT16 filesystem from a Volume, checks its layout and works on its cluster
 * chains and directory slots. The FAT is held in memory: chain changes alter only that copy until
 * Flush writes it to every copy on the volume. Directory slots go the other way: they are written
 * to the volume at once, and the cached index of their directory is updated only after the write
 * succeeds. Directories are read on first use and named by their first cluster, with 0 for the
 * root. Zero also ends a chain, since clusters are numbered from 2.
 */
#include "host/image/fat.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include "host/disk/dos_names.h"
#include "host/image/little_endian.h"
#include "host/text/charset.h"

namespace kolu::host::image {
namespace {

// Taking 1 away flips the lowest set bit and those below it, so the AND is zero only when one bit
// was set: 1024 & 1023 is 0, 768 & 767 is 512.
bool PowerOfTwo(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

// The first `limit` bytes of `part`, never ending on a lead byte.
std::string CutDos(std::string_view part, size_t limit) {
  // Steps by whole characters: with a limit of 8, seven single-byte characters and a double-byte
  // one give 7 bytes, not half a character.
  size_t i = 0;
  while (i < part.size()) {
    size_t width = IsSjisLead(static_cast<uint8_t>(part[i])) && i + 1 < part.size() ? 2 : 1;
    if (i + width > limit) break;
    i += width;
  }
  return std::string(part.substr(0, i));
}

// The 16-bit DOS time and date of now.
void DosNow(uint16_t& time, uint16_t& date) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The date holds the year as seven bits counted from 1980, so 2107 is the last that fits.
  // Seconds are stored halved: 13:45:30 becomes 13, 45 and 15.
  int year = local.tm_year + 1900;
  if (year < 1980) year = 1980;
  if (year > 2107) year = 2107;
  time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  date = static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

}  // namespace

// Builds the padded 11-byte form a slot stores. Long parts are cut, not refused:
// "longfilename.text" becomes LONGFILE and TEX, "a.tar.gz" becomes A and TAR. On false, `stored`
// is left as it was.
bool ToShortName(std::string_view name, ShortName& stored) {
  if (name.empty() || name == "." || name == "..") return false;
  std::string upper = UpperDosName(name);
  // The first dot outside a double-byte character splits name and extension.
  size_t dot = std::string::npos;
  for (size_t i = 0; i < upper.size(); ++i) {
    if (IsSjisLead(static_cast<uint8_t>(upper[i])) && i + 1 < upper.size()) {
      ++i;
    } else if (upper[i] == '.') {
      dot = i;
      break;
    }
  }
  std::string base = CutDos(std::string_view(upper).substr(0, dot), 8);
  std::string ext = dot == std::string::npos ? std::string() : CutDos(std::string_view(upper).substr(dot + 1), 3);
  std::string cut = ext.empty() ? base : base + "." + ext;
  if (base.empty() || !IsDosName(cut)) return false;
  stored.fill(' ');
  std::memcpy(stored.data(), base.data(), base.size());
  std::memcpy(stored.data() + 8, ext.data(), ext.size());
  // E5h in the first byte marks a deleted slot, yet it is also a Shift-JIS lead byte. A name that
  // starts with it is stored with 05h, which FromShortName turns back.
  if (stored[0] == 0xE5) stored[0] = 0x05;
  return true;
}

std::string FromShortName(const ShortName& stored) {
  std::string base(reinterpret_cast<const char*>(stored.data()), 8);
  std::string ext(reinterpret_cast<const char*>(stored.data()) + 8, 3);
  if (!base.empty() && static_cast<uint8_t>(base[0]) == 0x05) base[0] = static_cast<char>(0xE5);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  return ext.empty() ? base : base + "." + ext;
}

ShortName DirSlot::Name() const {
  ShortName name;
  std::memcpy(name.data(), Bytes.data(), 11);
  return name;
}

// Sets the time and date fields, little-endian, in this copy of the slot only; WriteSlot puts them
// on the volume.
void DirSlot::Stamp() {
  uint16_t time = 0, date = 0;
  DosNow(time, date);
  Bytes[22] = time & 0xFF, Bytes[23] = time >> 8;
  Bytes[24] = date & 0xFF, Bytes[25] = date >> 8;
}

std::unique_ptr<FatFilesystem> FatFilesystem::Mount(Volume& volume, std::string& error) {
  std::unique_ptr<FatFilesystem> fs(new FatFilesystem(volume));
  error = fs->Check(true);
  if (!error.empty()) return nullptr;
  return fs;
}

// Leaves out the walk of the directory tree but still checks the boot sector and the FAT's size.
// Chains may then loop or cross, which is why the chain walks in this class carry a guard count.
std::unique_ptr<FatFilesystem> FatFilesystem::MountUnchecked(Volume& volume, std::string& error) {
  std::unique_ptr<FatFilesystem> fs(new FatFilesystem(volume));
  error = fs->Check(false);
  if (!error.empty()) return nullptr;
  return fs;
}

// Returns an empty string when all is well, otherwise the fault. The order matters: each field is
// checked before a later step divides by it, sizes a buffer with it or indexes by it.
std::string FatFilesystem::Check(bool tree) {
  std::array<uint8_t, 64> b{};
  if (volume_.Length() < 64 || volume_.Read(0, reinterpret_cast<char*>(b.data()), b.size()) != 0)
    return "the boot sector cannot be read";
  sectorBytes_ = Le16(&b[11]);
  const uint32_t perCluster = b[13], reserved = Le16(&b[14]), rootEntries = Le16(&b[17]);
  fatCopies_ = b[16];
  // The 16-bit sector count is zero when the number is kept in the 32-bit field.
  const uint64_t total = Le16(&b[19]) != 0 ? Le16(&b[19]) : Le32(&b[32]);
  const uint32_t perFat = Le16(&b[22]);
  if (sectorBytes_ < 256 || sectorBytes_ > 4096 || !PowerOfTwo(sectorBytes_))
    return "the boot sector gives a sector size of " + std::to_string(sectorBytes_);
  if (!PowerOfTwo(perCluster) || perCluster * sectorBytes_ > 65536)
    return "the boot sector gives " + std::to_string(perCluster) + " sectors per cluster";
  if (perFat == 0) return "the filesystem is not FAT12 or FAT16";
  if (reserved == 0 || fatCopies_ == 0) return "the boot sector gives no room for its FAT";
  clusterBytes_ = perCluster * sectorBytes_;
  fatStart_ = static_cast<uint64_t>(reserved) * sectorBytes_;
  fatBytes_ = static_cast<uint64_t>(perFat) * sectorBytes_;
  rootStart_ = fatStart_ + fatBytes_ * fatCopies_;
  rootSlots_ = rootEntries;
  // The root directory takes whole sectors: 100 entries are 3200 bytes, which with 1024-byte
  // sectors take 4096.
  const uint64_t rootBytes = (static_cast<uint64_t>(rootEntries) * 32 + sectorBytes_ - 1) / sectorBytes_ * sectorBytes_;
  dataStart_ = rootStart_ + rootBytes;
  const uint64_t totalBytes = total * sectorBytes_;
  if (totalBytes > volume_.Length())
    return "the filesystem claims " + std::to_string(totalBytes) + " bytes, the disk holds " +
           std::to_string(volume_.Length());
  // Also keeps the unsigned subtraction below from wrapping.
  if (dataStart_ >= totalBytes) return "the boot sector leaves no room for data";
  const uint64_t clusters = (totalBytes - dataStart_) / clusterBytes_;
  if (clusters >= 65525) return "the filesystem is not FAT12 or FAT16";
  clusters_ = static_cast<uint32_t>(clusters);
  // The number of clusters alone decides the width of a FAT entry; the type text in the boot
  // sector is not consulted.
  fat16_ = clusters_ >= 4085;
  // Two reserved entries come before cluster 2. A FAT12 entry takes a byte and a half, rounded up:
  // 1221 clusters need (1223 * 3 + 1) / 2 = 1835 bytes. Entry and SetEntry do not check bounds and
  // rely on this test.
  const uint64_t needed = fat16_ ? (clusters_ + 2) * 2ull : ((clusters_ + 2) * 3ull + 1) / 2;
  if (needed > fatBytes_) return "the FAT is too small for the disk's clusters";
  fat_.resize(static_cast<size_t>(fatBytes_));
  // Only the first FAT copy is read; Flush later overwrites the others with it.
  if (volume_.Read(fatStart_, reinterpret_cast<char*>(fat_.data()), fat_.size()) != 0) return "the FAT cannot be read";
  freeCount_ = 0;
  for (uint32_t c = 2; c < clusters_ + 2; ++c)
    if (Entry(c) == 0) ++freeCount_;
  if (!tree) return {};
  // One mark per cluster number, shared by the whole walk, so that a cluster met twice is found
  // even across directories.
  std::vector<uint8_t> used(clusters_ + 2, 0);
  return CheckTree(0, 0, used);
}

// A directory in the root has depth 1. A directory that cannot be read, or ".." entries that go in
// a circle, give kDeepestDirectory + 1, which reads as too deep.
int FatFilesystem::DepthOf(uint32_t directory) const {
  int depth = 0;
  // Each directory's ".." names the one that holds it; the root is cluster 0.
  for (uint32_t at = directory; at != 0 && depth <= kDeepestDirectory; ++depth) {
    std::vector<DirSlot> slots;
    if (ReadDirectory(at, slots) != 0 || slots.size() < 2) return kDeepestDirectory + 1;
    at = slots[1].FirstCluster();
  }
  return depth;
}

// Every chain of the directory and of what it holds: inside the disk, without a loop, no
// cluster in two chains, long enough for each file's size.
std::string FatFilesystem::CheckTree(uint32_t cluster, int depth, std::vector<uint8_t>& used) {
  if (depth > kDeepestDirectory) return "its directories nest deeper than DOS can reach";
  auto chain = [&](uint32_t first, uint64_t& count) -> std::string {
    count = 0;
    // A first cluster of 0 is an empty chain with a count of 0, which suits only a file of size 0.
    for (uint32_t c = first; c != 0; c = Next(c)) {
      if (c < 2 || c >= clusters_ + 2) return "a FAT chain points past the end of the disk";
      if (used[c]) return "a FAT chain loops or runs into another";
      used[c] = 1;
      ++count;
      // Next gives 0 both for an end mark and for a broken link, so the raw entry is looked at
      // here. On a FAT12 disk whose last cluster is 1222, FF0h is refused, while FF8h to FFFh end
      // the chain.
      const uint32_t next = Entry(c);
      if (next == 0 || next == 1 || (next < (fat16_ ? 0xFFF8u : 0xFF8u) && next >= clusters_ + 2))
        return "a FAT chain points past the end of the disk";
    }
    return {};
  };
  if (cluster != 0) {
    uint64_t count = 0;
    if (std::string error = chain(cluster, count); !error.empty()) return error;
  }
  std::vector<DirSlot> slots;
  if (ReadDirectory(cluster, slots) != 0) return "a directory cannot be read";
  for (const DirSlot& slot : slots) {
    if (slot.Bytes[0] == 0x00) break;
    // "." and ".." lead back to clusters already marked, and following them would be taken for a
    // loop.
    if (!slot.IsEntry() || slot.Bytes[0] == '.') continue;
    const uint32_t first = slot.FirstCluster();
    if (slot.Attribute() & 0x10) {
      if (first == 0) return "a directory has no cluster";
      if (std::string error = CheckTree(first, depth + 1, used); !error.empty()) return error;
      continue;
    }
    uint64_t count = 0;
    if (std::string error = chain(first, count); !error.empty()) return error;
    // Only a size too large is a fault; spare clusters at the end of a chain are accepted.
    if (slot.Size() > count * clusterBytes_)
      return "the file " + SjisShown(FromShortName(slot.Name())) + " claims " + std::to_string(slot.Size()) +
             " bytes, more than its clusters hold";
  }
  return {};
}

// The cluster must be below clusters_ + 2. In FAT12 two entries share three bytes: cluster 4 is
// the low 12 bits of bytes 6 and 7, cluster 5 the high 12 bits of bytes 7 and 8. Bytes F0h 0Fh at
// 6 thus give FF0h for cluster 4.
uint32_t FatFilesystem::Entry(uint32_t cluster) const {
  if (fat16_) return Le16(&fat_[cluster * 2]);
  const size_t at = cluster + cluster / 2;
  const uint32_t pair = fat_[at] | (fat_[at + 1] << 8);
  return (cluster & 1) ? pair >> 4 : pair & 0xFFF;
}

// Changes the FAT in memory only. In FAT12 the half byte that belongs to the neighbouring entry is
// kept: setting cluster 5 to 123h puts 3 in the high half of byte 7 and 12h in byte 8.
void FatFilesystem::SetEntry(uint32_t cluster, uint32_t value) {
  fatChanged_ = true;
  if (fat16_) {
    fat_[cluster * 2] = value & 0xFF;
    fat_[cluster * 2 + 1] = (value >> 8) & 0xFF;
    return;
  }
  const size_t at = cluster + cluster / 2;
  if (cluster & 1) {
    fat_[at] = static_cast<uint8_t>((fat_[at] & 0x0F) | ((value & 0x0F) << 4));
    fat_[at + 1] = static_cast<uint8_t>((value >> 4) & 0xFF);
  } else {
    fat_[at] = value & 0xFF;
    fat_[at + 1] = static_cast<uint8_t>((fat_[at + 1] & 0xF0) | ((value >> 8) & 0x0F));
  }
}

// Gives 0 for an end mark and equally for a free, reserved or out-of-range value, so a result
// other than 0 can be used as a cluster without a further check.
uint32_t FatFilesystem::Next(uint32_t cluster) const {
  if (cluster < 2 || cluster >= clusters_ + 2) return 0;
  const uint32_t next = Entry(cluster);
  if (next < 2 || next >= clusters_ + 2) return 0;
  return next;
}

// Searches from nextFree_ and wraps round to cluster 2. `last` is the end of the chain to extend,
// or 0 to start a new one; if it were not the end, the clusters after it would be cut off without
// being freed. Without `zero` the cluster keeps its old bytes.
int FatFilesystem::Allocate(uint32_t last, uint32_t& cluster, bool zero) {
  if (freeCount_ == 0) return ENOSPC;
  uint32_t c = nextFree_;
  for (uint32_t tried = 0; tried < clusters_; ++tried, ++c) {
    if (c >= clusters_ + 2) c = 2;
    if (Entry(c) == 0) break;
  }
  // The loop can run out with c one past the last cluster, so the bound is tested before the entry
  // is read.
  if (c >= clusters_ + 2 || Entry(c) != 0) return ENOSPC;
  // Zeroing comes first: if the write fails, the FAT and the free count are still unchanged.
  if (zero) {
    std::vector<char> zeros(clusterBytes_, 0);
    if (int err = volume_.Write(ClusterOffset(c), zeros.data(), zeros.size())) return err;
  }
  SetEntry(c, fat16_ ? 0xFFFF : 0xFFF);
  if (last != 0) SetEntry(last, c);
  --freeCount_;
  nextFree_ = c + 1;
  cluster = c;
  return 0;
}

void FatFilesystem::FreeChain(uint32_t first) {
  // A directory removed: its clusters may hold a file's bytes next.
  Forget(first);
  for (uint32_t c = first, guard = 0; c >= 2 && c < clusters_ + 2 && guard <= clusters_; ++guard) {
    // The link must be read before the entry is cleared, or the rest of the chain would be lost.
    const uint32_t next = Next(c);
    // A free cluster ends the walk, so a chain that loops back into its freed part does not count
    // a cluster as free twice.
    if (Entry(c) == 0) break;
    SetEntry(c, 0);
    ++freeCount_;
    if (c < nextFree_) nextFree_ = c;
    c = next;
  }
}

// Keeps `cluster` as the end of its chain and frees what followed. The link is fetched first
// because the end mark overwrites it.
void FatFilesystem::CutAfter(uint32_t cluster) {
  const uint32_t next = Next(cluster);
  SetEntry(cluster, fat16_ ? 0xFFFF : 0xFFF);
  if (next != 0) FreeChain(next);
}

// Returns every slot, with deleted ones and those after the end mark, each with its byte offset on
// the volume. On an error `slots` may hold a part of the directory.
int FatFilesystem::ReadDirectory(uint32_t cluster, std::vector<DirSlot>& slots) const {
  slots.clear();
  std::vector<uint8_t> bytes;
  auto take = [&](uint64_t offset, uint64_t size) {
    bytes.resize(static_cast<size_t>(size));
    if (int err = volume_.Read(offset, reinterpret_cast<char*>(bytes.data()), bytes.size())) return err;
    for (uint64_t at = 0; at + 32 <= size; at += 32) {
      DirSlot slot;
      slot.Offset = offset + at;
      std::memcpy(slot.Bytes.data(), &bytes[at], 32);
      slots.push_back(slot);
    }
    return 0;
  };
  if (cluster == 0) return take(rootStart_, rootSlots_ * 32);
  for (uint32_t c = cluster, guard = 0; c != 0 && guard <= clusters_; c = Next(c), ++guard)
    if (int err = take(ClusterOffset(c), clusterBytes_)) return err;
  return 0;
}

// The key keeps the padding and the 05h of the stored form. Upper-casing lets a name stored in
// lower case be found; Find's key comes from ToShortName, which has done the same.
std::string NameKey(const uint8_t* stored) {
  return UpperDosName(std::string_view(reinterpret_cast<const char*>(stored), 11));
}

// The first entry of a name keeps it; a later one only sets Duplicates.
void FatFilesystem::Index(DirectoryIndex& dir, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (dir.Slots[i].IsEntry() && !dir.Names.try_emplace(NameKey(dir.Slots[i].Bytes.data()), i).second)
      dir.Duplicates = true;
}

// Returns null only when the read fails. The pointer is good until Forget drops this directory,
// which a failed slot write, FreeChain and a growing FreeSlot all do.
const DirectoryIndex* FatFilesystem::Directory(uint32_t cluster, int& error) {
  error = 0;
  auto found = directories_.find(cluster);
  if (found != directories_.end()) return &found->second;
  DirectoryIndex dir;
  if ((error = ReadDirectory(cluster, dir.Slots)) != 0) return nullptr;
  dir.End = dir.Slots.size();
  for (size_t i = 0; i < dir.Slots.size(); ++i)
    if (dir.Slots[i].Bytes[0] == 0x00) {
      dir.End = i;
      break;
    }
  Index(dir, 0, dir.End);
  // The counter is shared by all directories, so an index read again does not come back with its
  // earlier version.
  dir.Version = ++versions_;
  // SlotChanged is given only a byte offset; this map leads from there to the directory and the
  // slot's place in it.
  for (size_t i = 0; i < dir.Slots.size(); ++i) slotPlaces_[dir.Slots[i].Offset] = {cluster, i};
  return &directories_.emplace(cluster, std::move(dir)).first->second;
}

// Null with `error` 0 means that no entry has the name, or that it has a wildcard or cannot be a
// DOS name.
const DirSlot* FatFilesystem::Find(uint32_t cluster, std::string_view name, int& error) {
  const DirectoryIndex* dir = Directory(cluster, error);
  ShortName wanted;
  if (dir == nullptr || HasWildcard(name) || !ToShortName(name, wanted)) return nullptr;
  auto found = dir->Names.find(std::string(reinterpret_cast<const char*>(wanted.data()), 11));
  return found == dir->Names.end() ? nullptr : &dir->Slots[found->second];
}

// Keeps the index of the directory that holds the slot at `offset` true to what was written.
void FatFilesystem::SlotChanged(uint64_t offset, const uint8_t* bytes, size_t size) {
  auto place = slotPlaces_.find(offset);
  if (place == slotPlaces_.end()) return;
  DirectoryIndex& dir = directories_.at(place->second.first);
  const size_t i = place->second.second;
  DirSlot& slot = dir.Slots[i];
  dir.Version = ++versions_;
  if (i < dir.End && slot.IsEntry()) {
    DirSlot after = slot;
    std::memcpy(after.Bytes.data(), bytes, size);
    const std::string oldKey = NameKey(slot.Bytes.data());
    auto named = dir.Names.find(oldKey);
    // A new size, cluster or time under the same name leaves the names as they are.
    const bool kept = after.IsEntry() && std::memcmp(after.Bytes.data(), slot.Bytes.data(), 11) == 0;
    // The name may belong to an earlier slot, in which case it stays. Names holds the lowest slot
    // of a name, so a successor is sought only after this one.
    if (!kept && named != dir.Names.end() && named->second == i) {
      dir.Names.erase(named);
      // Another entry of the same name (only a damaged directory holds one) takes its place.
      for (size_t j = i + 1; dir.Duplicates && j < dir.End; ++j)
        if (dir.Slots[j].IsEntry() && NameKey(dir.Slots[j].Bytes.data()) == oldKey) {
          dir.Names.emplace(oldKey, j);
          break;
        }
    }
  }
  std::memcpy(slot.Bytes.data(), bytes, size);
  // FreeSlot starts its search at the hint, so a slot freed before it must pull it back or would
  // not be used again.
  if (slot.Unused() && i < dir.FreeHint) dir.FreeHint = i;
  if (slot.Bytes[0] == 0x00 && i < dir.End) {
    // A new end mark before the old one hides the entries after it.
    dir.End = i;
    dir.Names.clear();
    Index(dir, 0, dir.End);
  } else if (i == dir.End && slot.Bytes[0] != 0x00) {
    // The end mark taken: the end moves on to the next 00h, and what lies between counts.
    size_t end = i + 1;
    while (end < dir.Slots.size() && dir.Slots[end].Bytes[0] != 0x00) ++end;
    dir.End = end;
    Index(dir, i, end);
  } else if (i < dir.End && slot.IsEntry()) {
    // The lowest slot wins here too, as it would if the directory were indexed afresh.
    auto [named, fresh] = dir.Names.try_emplace(NameKey(slot.Bytes.data()), i);
    if (!fresh && named->second != i) {
      dir.Duplicates = true;
      if (named->second > i) named->second = i;
    }
  }
}

void FatFilesystem::Forget(uint32_t cluster) {
  auto found = directories_.find(cluster);
  if (found == directories_.end()) return;
  // The places go first, while the slots that give their offsets still exist.
  for (const DirSlot& slot : found->second.Slots) slotPlaces_.erase(slot.Offset);
  directories_.erase(found);
}

int FatFilesystem::WriteSlot(const DirSlot& slot) {
  // Counted before the write, so a failed one, which may have changed the slot, counts as well.
  ++generations_[slot.Offset];
  if (int err = volume_.Write(slot.Offset, reinterpret_cast<const char*>(slot.Bytes.data()), 32)) {
    // What the volume holds now is not known: the index is read again when next needed.
    if (auto place = slotPlaces_.find(slot.Offset); place != slotPlaces_.end()) Forget(place->second.first);
    return err;
  }
  SlotChanged(slot.Offset, slot.Bytes.data(), 32);
  return 0;
}

int FatFilesystem::WriteSlotMark(uint64_t offset, uint8_t mark) {
  if (int err = volume_.Write(offset, reinterpret_cast<const char*>(&mark), 1)) {
    if (auto place = slotPlaces_.find(offset); place != slotPlaces_.end()) Forget(place->second.first);
    return err;
  }
  SlotChanged(offset, &mark, 1);
  return 0;
}

// Hands out an empty slot with its offset but does not reserve it: until WriteSlot stores an entry
// there, the next call finds the same one.
int FatFilesystem::FreeSlot(uint32_t cluster, DirSlot& slot) {
  int err = 0;
  const DirectoryIndex* found = Directory(cluster, err);
  if (found == nullptr) return err;
  DirectoryIndex& dir = directories_.at(cluster);
  for (size_t i = dir.FreeHint; i < dir.Slots.size(); ++i) {
    if (!dir.Slots[i].Unused()) continue;
    dir.FreeHint = i;
    // Taking the end mark: the slot after it becomes the end, whatever it held.
    if (dir.Slots[i].Bytes[0] == 0x00 && i + 1 < dir.Slots.size() && dir.Slots[i + 1].Bytes[0] != 0x00)
      if (int failed = WriteSlotMark(dir.Slots[i + 1].Offset, 0x00)) return failed;
    slot = dir.Slots[i];
    slot.Bytes.fill(0);
    return 0;
  }
  dir.FreeHint = dir.Slots.size();
  // The root is a fixed area and cannot grow.
  if (cluster == 0) return ENOSPC;
  uint32_t last = cluster;
  for (uint32_t guard = 0; Next(last) != 0 && guard <= clusters_; ++guard) last = Next(last);
  uint32_t fresh = 0;
  // The cluster must be zeroed: its old bytes would otherwise be read as entries, while zeros act
  // as the end mark.
  if (int failed = Allocate(last, fresh, true)) return failed;
  // The directory grew by a cluster: its index is read again when next needed.
  Forget(cluster);
  slot = DirSlot{};
  slot.Offset = ClusterOffset(fresh);
  return 0;
}

int FatFilesystem::Flush() {
  if (!fatChanged_) return 0;
  for (uint32_t copy = 0; copy < fatCopies_; ++copy)
    if (int err = volume_.Write(fatStart_ + copy * fatBytes_, reinterpret_cast<const char*>(fat_.data()), fat_.size()))
      return err;
  // Cleared only once every copy is written, so that after a failure the next call writes them all
  // again.
  fatChanged_ = false;
  return 0;
}

}  // namespace kolu::host::image
