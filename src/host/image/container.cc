/*
 * Finds where the FAT filesystem lies inside a disk image and turns offsets in it into offsets in
 * the file. FindFilesystem picks a reader by the file's extension, or by the signature for NHD.
 * The readers of FDI, HDI and NHD headers yield a base, a length and a geometry, after which a
 * boot sector or partition table is looked for; those of D88 and DIM yield a map with one file
 * offset per sector. Volume then reads and writes through the resulting layout, by base or by map.
 * DescribeDisk runs the same readers to report on the disk, and keeps an error in its result.
 */
#include "host/image/container.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "host/image/little_endian.h"

namespace kolu::host::image {
namespace {

// A power of two has a single bit set, so n & (n - 1) is 0: 512 & 511 is 0, while 768 & 767 is
// 512. The lower bound also rules out 0, which would pass the bit test.
bool IsSectorSize(uint64_t n) { return n >= 128 && n <= 4096 && (n & (n - 1)) == 0; }

// The most a PC-98 disk's geometry holds: a header that claims more is refused before its
// counts are multiplied or anything is allocated for them.
constexpr uint64_t kMostCylinders = 65535, kMostHeads = 255, kMostSectors = 255;

// Why a header's geometry is more than any disk has, or nothing.
std::optional<std::string> BeyondTheFormat(uint64_t cylinders, uint64_t heads, uint64_t sectors) {
  if (cylinders <= kMostCylinders && heads <= kMostHeads && sectors <= kMostSectors) return std::nullopt;
  return "the header gives " + std::to_string(cylinders) + " cylinders, " + std::to_string(heads) + " heads and " +
         std::to_string(sectors) + " sectors a track, more than a disk has (at most " + std::to_string(kMostCylinders) +
         ", " + std::to_string(kMostHeads) + " and " + std::to_string(kMostSectors) + ")";
}

// Reads up to `size` bytes: fewer when the file ends sooner, none when the offset is past the end
// or the read fails. Callers must check the size of the result before they index into it.
std::vector<uint8_t> ReadBytes(const ImageStore& store, uint64_t offset, size_t size) {
  if (offset >= store.Size()) return {};
  size = static_cast<size_t>(std::min<uint64_t>(size, store.Size() - offset));
  std::vector<uint8_t> bytes(size);
  if (store.Read(offset, reinterpret_cast<char*>(bytes.data()), size) != 0) return {};
  return bytes;
}

// The disk below the filesystem: where its sectors start and, when the header gives it, its
// geometry.
struct DiskShape {
  // Offset in the file of the disk's first sector; the starts of partitions are counted from here.
  uint64_t Base = 0;
  uint64_t Length = 0;
  uint32_t SectorSize = 0;  // 0: not given
  // Sectors on one track, not on the whole disk.
  uint32_t Sectors = 0;
  uint32_t Heads = 0;
  // A disk marked as a floppy is not searched for a partition table.
  bool Floppy = false;
};

// A boot sector with a BIOS parameter block a FAT filesystem could have.
bool LooksLikeFat(const std::vector<uint8_t>& b) {
  // The fields used below reach up to byte 21; a shorter buffer, such as the empty one of a failed
  // read, is no boot sector.
  if (b.size() < 36) return false;
  const uint32_t bytes = Le16(&b[11]), perCluster = b[13], fats = b[16];
  // Sectors of 128 bytes pass IsSectorSize but not this test. The other conditions are a cluster
  // size that is a power of two, at least one reserved sector, one to four FATs and a media byte
  // from F0h up.
  return IsSectorSize(bytes) && bytes >= 256 && perCluster != 0 && (perCluster & (perCluster - 1)) == 0 &&
         Le16(&b[14]) != 0 && fats >= 1 && fats <= 4 && b[21] >= 0xF0;
}

std::string Size(uint64_t n) { return std::to_string(n) + " bytes"; }

LayoutResult Refuse(std::string what) {
  LayoutResult result;
  result.Error = std::move(what);
  return result;
}

// FDI and HDI: dummy, type, header size, data size, sector size, sectors, heads, cylinders.
std::optional<std::string> ReadFdiHeader(const ImageStore& store, DiskShape& shape) {
  // Every field is widened to 64 bits, so the sums and products below cannot wrap around.
  std::vector<uint8_t> h = ReadBytes(store, 0, 32);
  if (h.size() < 32) return "the file is too short for its header";
  const uint64_t header = Le32(&h[8]), data = Le32(&h[12]), sector = Le32(&h[16]), sectors = Le32(&h[20]),
                 heads = Le32(&h[24]), cylinders = Le32(&h[28]);
  if (header < 32) return "the header gives a header size of " + Size(header);
  // Header and data must make up the file exactly: a header of 4096 bytes and data of 1261568 need
  // a file of 1265664.
  if (header + data != store.Size())
    return "the header gives " + Size(header) + " of header and " + Size(data) + " of data, the file holds " +
           Size(store.Size());
  if (!IsSectorSize(sector)) return "the header gives a sector size of " + std::to_string(sector);
  if (auto beyond = BeyondTheFormat(cylinders, heads, sectors)) return beyond;
  // The geometry may cover less than the data, not more: 1024 * 8 * 2 * 77 is 1261568 and just
  // fits that much. Zero sectors or heads would make the product 0 and pass the comparison, so
  // they are tested apart.
  if (sector * sectors * heads * cylinders > data || sectors == 0 || heads == 0)
    return "the header's geometry (" + std::to_string(cylinders) + " cylinders, " + std::to_string(heads) + " heads, " +
           std::to_string(sectors) + " sectors of " + std::to_string(sector) + " bytes) does not fit its " +
           Size(data) + " of data";
  shape = {header, data, static_cast<uint32_t>(sector), static_cast<uint32_t>(sectors), static_cast<uint32_t>(heads),
           false};
  return std::nullopt;
}

std::optional<std::string> ReadNhdHeader(const ImageStore& store, DiskShape& shape) {
  std::vector<uint8_t> h = ReadBytes(store, 0, 0x120);
  if (h.size() < 0x120 || std::memcmp(h.data(), "T98HDDIMAGE.R0", 14) != 0) return "it lacks the NHD header";
  const uint64_t header = Le32(&h[0x110]), cylinders = Le32(&h[0x114]), heads = Le16(&h[0x118]),
                 sectors = Le16(&h[0x11A]), sector = Le16(&h[0x11C]);
  // The fields read above lie within the first 120h bytes, so a smaller header size contradicts
  // the header itself.
  if (header < 0x120 || header > store.Size()) return "the header gives a header size of " + Size(header);
  if (!IsSectorSize(sector)) return "the header gives a sector size of " + std::to_string(sector);
  if (auto beyond = BeyondTheFormat(cylinders, heads, sectors)) return beyond;
  const uint64_t data = cylinders * heads * sectors * sector;
  // The length of the data comes from the geometry alone. Unlike with FDI, the file may be longer
  // than header and data together.
  if (data == 0 || header + data > store.Size())
    return "the header's geometry gives " + Size(data) + " of data after " + Size(header) +
           " of header, the file holds " + Size(store.Size());
  shape = {header, data, static_cast<uint32_t>(sector), static_cast<uint32_t>(sectors), static_cast<uint32_t>(heads),
           false};
  return std::nullopt;
}

// D88: every sector carries C, H, R, N and its data size; the map puts sector R of track
// (C, H) at (C * heads + H) * sectors + R - 1, for the sector size of the first sector found.
LayoutResult ReadD88(const ImageStore& store) {
  // 2B0h is the 20h bytes before the track table plus 164 offsets of four bytes.
  std::vector<uint8_t> h = ReadBytes(store, 0, 0x2B0);
  if (h.size() < 0x2B0) return Refuse("the file is too short for a D88 header");
  // The size must match exactly, so a file with more behind its first disk is refused.
  if (Le32(&h[0x1C]) != store.Size())
    return Refuse("the header gives a disk size of " + Size(Le32(&h[0x1C])) + ", the file holds " + Size(store.Size()));
  struct Found {
    uint32_t C, H, R, N, DataSize;
    uint64_t Offset;
  };
  std::vector<Found> sectors;
  uint64_t tableEnd = 0x2B0;
  // The table may be shorter than 164 entries: it ends where the earliest track found so far
  // begins. With a first track at 2A0h the loop stops after (2A0h - 20h) / 4 = 160 entries, and
  // sector data is not taken for offsets.
  for (int t = 0; t < 164 && 0x20 + 4 * t < static_cast<int>(tableEnd); ++t) {
    const uint64_t track = Le32(&h[0x20 + 4 * t]);
    if (track == 0) continue;
    // A track cannot begin before the end of its own table entry.
    if (track < 0x20 + 4 * (static_cast<uint64_t>(t) + 1) || track >= store.Size())
      return Refuse("track " + std::to_string(t) + " lies outside the file");
    tableEnd = std::min(tableEnd, track);
    uint64_t at = track;
    // The count starts at 1 so that the first sector header gets read; that header then gives the
    // real count for the track.
    for (uint32_t s = 0, count = 1; s < count; ++s) {
      std::vector<uint8_t> sh = ReadBytes(store, at, 16);
      if (sh.size() < 16) return Refuse("track " + std::to_string(t) + " runs past the end of the file");
      if (s == 0) count = Le16(&sh[4]);
      // A sector's number R is one byte: no track holds more sectors than that.
      if (count > kMostSectors)
        return Refuse("track " + std::to_string(t) + " claims " + std::to_string(count) +
                      " sectors, more than a track holds (at most " + std::to_string(kMostSectors) + ")");
      const uint32_t dataSize = Le16(&sh[14]);
      // Tested before the sector is kept, so every offset in the list has its whole data inside
      // the file.
      if (at + 16 + dataSize > store.Size())
        return Refuse("a sector of track " + std::to_string(t) + " runs past the end of the file");
      sectors.push_back({sh[0], sh[1], sh[2], sh[3], dataSize, at + 16});
      at += 16 + dataSize;
    }
  }
  if (sectors.empty()) return Refuse("the image holds no sectors");
  // N is the power of the sector size: 2 gives 512 and 3 gives 1024. The cap at 5 keeps the size
  // at 4096 or less and the shift within range.
  const uint32_t size = 128u << std::min<uint32_t>(sectors[0].N, 5);
  uint32_t perTrack = 0, tracks = 0;
  for (const Found& s : sectors) {
    // Only sectors of the common size decide how long a track is, so a stray one of another size
    // cannot stretch the map.
    if (s.N == sectors[0].N) perTrack = std::max(perTrack, s.R);
    tracks = std::max(tracks, s.C * 2 + s.H + 1);
  }
  LayoutResult result;
  // A slot of -1 means that the file lacks the sector. With 154 tracks of 8 sectors of 1024 bytes
  // the map has 1232 slots and the length is 1261568.
  Layout& where = result.Where;
  where.SectorSize = size;
  where.TrackSectors = perTrack;
  where.SectorOffsets.assign(static_cast<size_t>(tracks) * perTrack, -1);
  where.Length = static_cast<uint64_t>(where.SectorOffsets.size()) * size;
  bool odd = false;
  for (const Found& s : sectors) {
    // A sector that does not fit the regular grid is left out of the map and only makes the disk
    // read-only. These tests also keep the index below in range: R - 1 stays under perTrack, and H
    // cannot run into the next cylinder.
    if (s.R < 1 || s.R > perTrack || s.H > 1 || 128u << std::min<uint32_t>(s.N, 5) != size || s.DataSize != size) {
      odd = true;
      continue;
    }
    // With 8 sectors a track, C 1, H 0, R 3 goes to slot (1 * 2 + 0) * 8 + 3 - 1 = 18.
    int64_t& slot = where.SectorOffsets[(s.C * 2 + s.H) * perTrack + s.R - 1];
    // When two sectors claim one slot the later one wins, and the disk becomes read-only.
    if (slot >= 0) odd = true;
    slot = static_cast<int64_t>(s.Offset);
  }
  if (std::count(where.SectorOffsets.begin(), where.SectorOffsets.end(), -1) > 0) odd = true;
  // A refusal stops Volume::Write only; the sectors that are in the map can still be read.
  if (h[0x1A] != 0) where.WriteRefusal = "the image is write-protected";
  else if (odd) where.WriteRefusal = "not every sector is there with " + std::to_string(size) + " bytes";
  return result;
}

// DIM: media byte, one byte per track telling whether the file holds it, "DIFC HEADER  " at ABh.
LayoutResult ReadDim(const ImageStore& store) {
  std::vector<uint8_t> h = ReadBytes(store, 0, 256);
  if (h.size() < 256 || std::memcmp(&h[0xAB], "DIFC HEADER  ", 13) != 0) return Refuse("it lacks the DIM header");
  uint32_t size = 0, perTrack = 0, cylinders = 0;
  // The header gives no geometry in numbers; the media byte stands for one of these.
  switch (h[0]) {
    case 0: size = 1024, perTrack = 8, cylinders = 77; break;
    case 1:
    case 3: size = 1024, perTrack = 9, cylinders = 80; break;
    case 2: size = 512, perTrack = 15, cylinders = 80; break;
    case 9: size = 512, perTrack = 18, cylinders = 80; break;
    default: return Refuse("the header gives an unknown media type " + std::to_string(h[0]));
  }
  const uint64_t trackBytes = static_cast<uint64_t>(size) * perTrack;
  LayoutResult result;
  Layout& where = result.Where;
  where.SectorSize = size;
  where.TrackSectors = perTrack;
  where.SectorOffsets.assign(static_cast<size_t>(cylinders) * 2 * perTrack, -1);
  where.Length = static_cast<uint64_t>(where.SectorOffsets.size()) * size;
  // The tracks follow the 256-byte header without gaps for those left out.
  uint64_t at = 256;
  for (uint32_t t = 0; t < cylinders * 2; ++t) {
    // A missing track leaves its slots at -1 and does not move `at`, so the next track present is
    // taken from the same place in the file. The flags end at byte 160 at the latest, before the
    // signature at ABh.
    if (h[1 + t] == 0) {
      where.WriteRefusal = "tracks are left out of the image";
      continue;
    }
    for (uint32_t s = 0; s < perTrack; ++s) where.SectorOffsets[t * perTrack + s] = static_cast<int64_t>(at + s * size);
    at += trackBytes;
  }
  // For media byte 0 with all 154 tracks present this is 256 + 154 * 8192 = 1261824 bytes.
  if (at != store.Size())
    return Refuse("the header's tracks give " + Size(at) + ", the file holds " + Size(store.Size()));
  return result;
}

// The raw floppy sizes: 2HD, 2HC, 1.44 MB, 640 KB and 720 KB 2DD.
bool IsFloppySize(uint64_t size) {
  return size == 1261568 || size == 1228800 || size == 1474560 || size == 655360 || size == 737280;
}

using Partition = PartitionEntry;

// The PC-98 partition table of a disk of the given geometry (32-byte entries in physical
// sector 1); empty when the sector holds none.
std::vector<Partition> ReadPartitions(const ImageStore& store, const DiskShape& disk) {
  std::vector<Partition> table;
  const uint32_t ss = disk.SectorSize;
  // The table lies one sector after the disk's start, so its place depends on the sector size.
  // 256-byte sectors hold 8 entries; larger ones are read for 16 at most.
  std::vector<uint8_t> t = ReadBytes(store, disk.Base + ss, std::min<uint32_t>(ss, 512));
  for (size_t e = 0; e + 32 <= t.size(); e += 32) {
    const uint8_t* p = &t[e];
    if (p[0] == 0 && p[1] == 0) continue;
    Partition part;
    // The number is the entry's place in the table, counted from 1, with empty entries counted
    // too.
    part.Number = static_cast<int>(e / 32) + 1;
    part.Mid = p[0];
    part.Sid = p[1];
    const uint64_t sector = p[8], head = p[9], cylinder = Le16(&p[10]);
    part.StartSector = p[8], part.StartHead = p[9], part.StartCylinder = Le16(&p[10]);
    part.EndSector = p[12], part.EndHead = p[13], part.EndCylinder = Le16(&p[14]);
    part.Name.assign(reinterpret_cast<const char*>(p + 16), 16);
    while (!part.Name.empty() && (part.Name.back() == ' ' || part.Name.back() == '\0')) part.Name.pop_back();
    // A byte offset from the disk's start, with sectors counted from 0. For 8 heads and 17 sectors
    // of 512 bytes, cylinder 1, head 0, sector 0 gives 8 * 17 * 512 = 69632.
    part.Start = ((cylinder * disk.Heads + head) * disk.Sectors + sector) * ss;
    // The end sector is the partition's last; an end of head 0, sector 0 stands for the whole
    // end cylinder.
    const uint64_t endSector = p[12], endHead = p[13], endCylinder = Le16(&p[14]);
    // On the same disk an end of cylinder 9, head 0, sector 0 gives 10 * 69632 = 696320. Otherwise
    // the + 1 puts the end just behind the last sector.
    part.End = endSector == 0 && endHead == 0
                   ? (endCylinder + 1) * disk.Heads * disk.Sectors * ss
                   : ((endCylinder * disk.Heads + endHead) * disk.Sectors + endSector + 1) * ss;
    // An end of 0 marks an unusable one; FromPartitions then lets the partition run to the end of
    // the disk.
    if (part.End <= part.Start) part.End = 0;
    // The top bit is masked off before the type is compared, so 91h counts like 11h.
    const uint8_t id = part.Sid & 0x7F;
    part.Fat = id == 0x01 || id == 0x11 || id == 0x21;
    table.push_back(part);
  }
  return table;
}

bool IsFatPartition(const Partition& p) { return p.Fat; }

// The start must lie inside the disk. FromPartitions relies on this when it subtracts the start
// from the disk's length.
bool HoldsFatAt(const ImageStore& store, const DiskShape& disk, uint64_t start) {
  return start < disk.Length && LooksLikeFat(ReadBytes(store, disk.Base + start, 64));
}

// A raw hard disk carries no geometry: take the usual ones of PC-98 disks in turn, and keep
// the first whose partition table leads to a FAT boot sector (the sector size stays 0 when
// none does).
DiskShape GuessShape(const ImageStore& store, const DiskShape& disk) {
  // Each row gives sector size, sectors a track and heads. The order matters, as the first row
  // that leads to a boot sector wins.
  static constexpr uint32_t kShapes[][3] = {{512, 17, 8}, {256, 33, 8}, {512, 63, 16}, {256, 33, 4},
                                            {256, 33, 6}, {512, 32, 8}, {512, 63, 8}};
  for (const auto& shape : kShapes) {
    DiskShape guess = disk;
    guess.SectorSize = shape[0], guess.Sectors = shape[1], guess.Heads = shape[2];
    for (const Partition& p : ReadPartitions(store, guess))
      if (IsFatPartition(p) && HoldsFatAt(store, guess, p.Start)) return guess;
  }
  return disk;
}

LayoutResult FromPartitions(const ImageStore& store, DiskShape disk, int partition) {
  // The call below goes one level deep at most, since the guessed shape has a sector size.
  if (disk.SectorSize == 0) {
    DiskShape guess = GuessShape(store, disk);
    if (guess.SectorSize != 0) return FromPartitions(store, guess, partition);
    return Refuse("it holds neither a FAT filesystem nor a PC-98 partition table");
  }
  std::vector<Partition> table = ReadPartitions(store, disk);
  if (table.empty()) return Refuse("it holds neither a FAT filesystem nor a PC-98 partition table");
  const Partition* chosen = nullptr;
  // Partition 0 asks for the first FAT partition in the table; other values choose one entry,
  // which must be FAT.
  if (partition == 0) {
    for (const Partition& p : table)
      if (IsFatPartition(p)) {
        chosen = &p;
        break;
      }
    if (chosen == nullptr) return Refuse("its partition table holds no FAT partition");
  } else {
    if (static_cast<size_t>(partition) > table.size())
      return Refuse("its partition table holds " + std::to_string(table.size()) + " partitions, not " +
                    std::to_string(partition));
    chosen = &table[static_cast<size_t>(partition) - 1];
    if (!IsFatPartition(*chosen)) return Refuse("partition " + std::to_string(partition) + " is not a FAT partition");
  }
  if (!HoldsFatAt(store, disk, chosen->Start)) return Refuse("the partition holds no FAT boot sector");
  LayoutResult result;
  result.Where.Base = disk.Base + chosen->Start;
  // An end beyond the disk is cut to the disk's length. The result stays above 0, because the
  // start is below both the end and the length.
  result.Where.Length = (chosen->End != 0 ? std::min(chosen->End, disk.Length) : disk.Length) - chosen->Start;
  return result;
}

std::string Extension(const std::string& path) {
  size_t dot = path.rfind('.');
  // A dot followed by a slash belongs to a folder: "disks.d/image" has no extension.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return {};
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

LayoutResult FindFilesystem(const ImageStore& store, int partition) {
  const std::string ext = Extension(store.Path());
  std::vector<uint8_t> start = ReadBytes(store, 0, 512);
  DiskShape disk;
  LayoutResult result;
  if (ext == "D88" || ext == "88D" || ext == "D98") {
    result = ReadD88(store);
  } else if (ext == "DIM") {
    result = ReadDim(store);
  } else if (ext == "NHD" || (start.size() >= 14 && std::memcmp(start.data(), "T98HDDIMAGE.R0", 14) == 0)) {
    if (auto error = ReadNhdHeader(store, disk)) return Refuse(*error);
  } else if (ext == "FDI" || ext == "HDI") {
    if (auto error = ReadFdiHeader(store, disk)) return Refuse(*error);
  } else {
    // A raw file is all data. The sector size of 0 tells FromPartitions to guess the geometry.
    disk = {0, store.Size(), 0, 0, 0, IsFloppySize(store.Size())};
  }
  // D88 and DIM are finished here: their map covers one filesystem, so asking for a partition is
  // an error.
  if (!result.Error.empty() || !result.Where.SectorOffsets.empty()) {
    if (partition != 0 && result.Error.empty()) return Refuse("it holds one filesystem, no partitions");
    return result;
  }
  // A filesystem that starts at the disk's first sector (a floppy, or a hard disk without a
  // partition table); else a partitioned disk.
  const bool whole = LooksLikeFat(ReadBytes(store, disk.Base, 64));
  bool partitioned = false;
  // A table that leads to a FAT boot sector takes precedence over a first sector that looks like
  // FAT itself. Without a known geometry the table is not looked at, and the first sector decides.
  if (!disk.Floppy && disk.SectorSize != 0)
    for (const Partition& p : ReadPartitions(store, disk))
      partitioned = partitioned || (IsFatPartition(p) && HoldsFatAt(store, disk, p.Start));
  if (whole && !partitioned) {
    if (partition != 0) return Refuse("it holds one filesystem, no partitions");
    result.Where.Base = disk.Base;
    result.Where.Length = disk.Length;
    return result;
  }
  if (disk.Floppy) return Refuse("it holds no FAT filesystem");
  return FromPartitions(store, disk, partition);
}

DiskDescription DescribeDisk(const ImageStore& store) {
  DiskDescription d;
  const std::string ext = Extension(store.Path());
  std::vector<uint8_t> start = ReadBytes(store, 0, 512);
  DiskShape disk;
  if (ext == "D88" || ext == "88D" || ext == "D98" || ext == "DIM") {
    LayoutResult map = ext == "DIM" ? ReadDim(store) : ReadD88(store);
    d.Container = ext == "DIM" ? "DIM" : "D88";
    d.Floppy = true;
    d.Error = map.Error;
    if (!d.Error.empty()) return d;
    d.Length = map.Where.Length;
    d.SectorSize = map.Where.SectorSize, d.Sectors = map.Where.TrackSectors, d.Heads = 2;
    const uint64_t track = static_cast<uint64_t>(d.SectorSize) * d.Sectors;
    // Tracks are rounded up to whole cylinders of two heads: 153 and 154 tracks both give 77.
    d.Cylinders = track == 0 ? 0 : static_cast<uint32_t>((d.Length / track + 1) / 2);
    return d;
  }
  if (ext == "NHD" || (start.size() >= 14 && std::memcmp(start.data(), "T98HDDIMAGE.R0", 14) == 0)) {
    d.Container = "NHD";
    if (auto error = ReadNhdHeader(store, disk)) d.Error = *error;
  } else if (ext == "FDI" || ext == "HDI") {
    d.Container = ext;
    if (auto error = ReadFdiHeader(store, disk)) d.Error = *error;
    // The header reader leaves Floppy false, so the extension alone tells the two formats apart
    // here.
    disk.Floppy = ext == "FDI";
  } else {
    d.Container = "raw";
    disk = {0, store.Size(), 0, 0, 0, IsFloppySize(store.Size())};
    // The raw floppies' geometries, by their sizes.
    static constexpr uint32_t kFloppies[][4] = {
        {1024, 8, 2, 77}, {512, 15, 2, 80}, {512, 18, 2, 80}, {512, 8, 2, 80}, {512, 9, 2, 80}};
    for (const auto& f : kFloppies)
      if (static_cast<uint64_t>(f[0]) * f[1] * f[2] * f[3] == store.Size())
        disk.SectorSize = f[0], disk.Sectors = f[1], disk.Heads = f[2];
  }
  if (!d.Error.empty()) return d;
  d.Floppy = disk.Floppy;
  // When no usual geometry fits, the sector size stays 0, and cylinders and partitions are left
  // unset.
  if (!disk.Floppy && disk.SectorSize == 0) disk = GuessShape(store, disk);
  d.Base = disk.Base, d.Length = disk.Length;
  d.SectorSize = disk.SectorSize, d.Sectors = disk.Sectors, d.Heads = disk.Heads;
  const uint64_t cylinder = static_cast<uint64_t>(disk.SectorSize) * disk.Sectors * disk.Heads;
  if (cylinder != 0) d.Cylinders = static_cast<uint32_t>(disk.Length / cylinder);
  if (!disk.Floppy && disk.SectorSize != 0) {
    d.Partitions = ReadPartitions(store, disk);
    // The disk counts as partitioned once one FAT entry leads to a real boot sector; a table with
    // plausible entries is not enough.
    for (const Partition& p : d.Partitions)
      d.Partitioned = d.Partitioned || (p.Fat && HoldsFatAt(store, disk, p.Start));
  }
  return d;
}

int Volume::Read(uint64_t offset, char* buffer, size_t size) const {
  // The size is compared with what remains after the offset, because offset + size could wrap
  // around. Past this test the sector index stays inside the map, whose slots times the sector
  // size make up the length.
  if (offset > layout_.Length || size > layout_.Length - offset) return EIO;
  if (layout_.SectorSize == 0) return store_.Read(layout_.Base + offset, buffer, size);
  while (size > 0) {
    // Neighbouring sectors may lie far apart in the file, so each pass stays within one. With
    // 1024-byte sectors, 2000 bytes from offset 3000 are read as 72 from sector 2, 1024 from
    // sector 3 and 904 from sector 4.
    const uint64_t sector = offset / layout_.SectorSize, within = offset % layout_.SectorSize;
    const size_t part = static_cast<size_t>(std::min<uint64_t>(size, layout_.SectorSize - within));
    const int64_t at = layout_.SectorOffsets[sector];
    // Sectors before the missing one have already been copied, so after an error the buffer may be
    // partly filled.
    if (at < 0) return EIO;
    if (int err = store_.Read(static_cast<uint64_t>(at) + within, buffer, part)) return err;
    buffer += part, offset += part, size -= part;
  }
  return 0;
}

int Volume::Write(uint64_t offset, const char* buffer, size_t size) {
  // The refusal comes first, so a write-protected image gives EROFS even for a range outside the
  // volume.
  if (!layout_.WriteRefusal.empty()) return EROFS;
  if (offset > layout_.Length || size > layout_.Length - offset) return EIO;
  if (layout_.SectorSize == 0) return store_.Write(layout_.Base + offset, buffer, size);
  while (size > 0) {
    const uint64_t sector = offset / layout_.SectorSize, within = offset % layout_.SectorSize;
    const size_t part = static_cast<size_t>(std::min<uint64_t>(size, layout_.SectorSize - within));
    const int64_t at = layout_.SectorOffsets[sector];
    // ReadD88 and ReadDim set a refusal whenever a slot is left empty, so a map of theirs that
    // gets this far has none.
    if (at < 0) return EIO;
    // Sectors are written one after another, and an error does not undo those already written.
    if (int err = store_.Write(static_cast<uint64_t>(at) + within, buffer, part)) return err;
    buffer += part, offset += part, size -= part;
  }
  return 0;
}

}  // namespace kolu::host::image
