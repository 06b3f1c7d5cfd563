/*
 * Lays out new disks and writes them into image files. MakeFat and MakeHardDisk return a disk's
 * non-zero parts as pieces, each bytes with an offset; MakeHardDisk runs MakeFat for each
 * partition and shifts its pieces to where the partition starts. WriteContainer works from the
 * other side: it pulls a finished disk's bytes through a DiskReader and puts them behind, or
 * between, the headers of the chosen container. The piece makers report failure with an empty
 * vector and a text in `error`; the writers return an errno value and set the text only when the
 * container cannot take the disk.
 */
#include "host/image/image_maker.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>

namespace kolu::host::image {
namespace {

// The formats, with the boot-sector values of PC-98 DOS: 2HD as its FORMAT lays it out
// (1221 clusters of 1024 bytes), the others as DOS lays out the same media.
constexpr FloppyFormat kFloppies[] = {
    {"2HD", 1024, 8, 2, 77, 0xFE, 1, 192, 2, 0x90, 0x20, 0},   {"2HC", 512, 15, 2, 80, 0xF9, 1, 224, 7, 0x90, 0x20, 2},
    {"1.44M", 512, 18, 2, 80, 0xF0, 1, 224, 9, 0x30, 0x20, 9}, {"640K", 512, 8, 2, 80, 0xFB, 2, 112, 2, 0x10, 0x10, -1},
    {"720K", 512, 9, 2, 80, 0xF9, 2, 112, 3, 0x10, 0x10, -1},
};

// Low byte first, whatever the host's byte order: 1024 is stored as 00 04. Bits above the
// sixteenth are dropped, so callers check the range where it matters.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
void Put32(std::vector<uint8_t>& b, size_t at, uint64_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  // The cast keeps bytes above 0x7F from reaching toupper as negative values, which is undefined.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// The DOS time and date of now, for the label's entry.
void DosNow(uint16_t& time, uint16_t& date) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The year takes seven bits counted from 1980, so 1980 + 127 = 2107 is the last one that fits.
  const int year = std::clamp(local.tm_year + 1900, 1980, 2107);
  // Hours, minutes and two-second steps in 5, 6 and 5 bits: 13:45:30 gives 13 << 11 | 45 << 5 | 15
  // = 0x6DAF.
  time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  date = static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

// Returns 0 or an errno value. pwrite may take fewer bytes than asked, so the loop goes on from
// where it stopped.
int WriteAll(int fd, uint64_t offset, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::pwrite(fd, p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing without an error would repeat forever; it ends as a full disk.
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    p += n, offset += static_cast<uint64_t>(n), size -= static_cast<size_t>(n);
  }
  return 0;
}

// The disk's bytes after `base` of the file, a run of zeros left as a hole.
int WritePlain(int fd, uint64_t base, const Geometry& g, const DiskReader& read) {
  const uint64_t total = g.Bytes();
  std::vector<char> buffer(1 << 20);
  for (uint64_t at = 0; at < total;) {
    const size_t part = static_cast<size_t>(std::min<uint64_t>(buffer.size(), total - at));
    if (int err = read(at, buffer.data(), part)) return err;
    const bool zero =
        std::all_of(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(part), [](char c) { return c == 0; });
    // Zeros are judged by the whole buffer of up to 1 MB, so one non-zero byte has all of it
    // written. A skipped range is not cleared, so the file must hold nothing there beforehand.
    if (!zero)
      if (int err = WriteAll(fd, base + at, buffer.data(), part)) return err;
    at += part;
  }
  // Holes at the end have written nothing, so the length has to be set here or the image would
  // come out short.
  if (::ftruncate(fd, static_cast<off_t>(base + total)) != 0) return errno;
  return 0;
}

// Serves HDI as well as FDI. Offset 8 holds the header's own length, offset 12 the length of the
// disk's data, and the geometry follows.
std::vector<uint8_t> FdiHeader(uint32_t type, const Geometry& g) {
  std::vector<uint8_t> h(4096, 0);
  Put32(h, 4, type);
  Put32(h, 8, 4096);
  Put32(h, 12, g.Bytes());
  Put32(h, 16, g.SectorSize);
  Put32(h, 20, g.Sectors);
  Put32(h, 24, g.Heads);
  Put32(h, 28, g.Cylinders);
  return h;
}

int WriteD88(int fd, const Geometry& g, const DiskReader& read, std::string& error) {
  const uint32_t tracks = g.Cylinders * g.Heads;
  // The sector size as a power of two over 128: 1024 bytes give n = 3. A size such as 1000 also
  // stops at 3, and is refused below because 128 << 3 differs from it.
  uint32_t n = 0;
  while ((128u << n) < g.SectorSize) ++n;
  // The track table starts at 0x20 with four bytes a track, so 164 entries end exactly at 0x2B0,
  // where the first track begins.
  if (tracks > 164 || g.Heads > 2 || (128u << n) != g.SectorSize) {
    error = "a D88 image holds at most 164 tracks of two heads";
    return EINVAL;
  }
  const FloppyFormat* format = FloppyFormatOf(g.SectorSize, g.Sectors, g.Heads, g.Cylinders);
  const uint64_t trackBytes = uint64_t{g.Sectors} * (16 + g.SectorSize);
  std::vector<uint8_t> header(0x2B0, 0);
  std::memcpy(header.data(), "KOLU", 4);
  header[0x1B] = format != nullptr ? format->D88Media : 0x20;
  Put32(header, 0x1C, 0x2B0 + tracks * trackBytes);
  // Offsets count from the start of the file. With 8 sectors of 1024 bytes a track takes 8 * 1040
  // = 8320 bytes, so track 1 is at 688 + 8320 = 9008. Entries past the last track stay 0.
  for (uint32_t t = 0; t < tracks; ++t) Put32(header, 0x20 + 4 * t, 0x2B0 + t * trackBytes);
  if (int err = WriteAll(fd, 0, header.data(), header.size())) return err;
  std::vector<uint8_t> track(static_cast<size_t>(trackBytes));
  for (uint32_t t = 0; t < tracks; ++t) {
    for (uint32_t r = 0; r < g.Sectors; ++r) {
      // The buffer is reused from track to track: the 16 header bytes are cleared here, and the
      // read below replaces the data after them.
      uint8_t* s = &track[r * (16 + g.SectorSize)];
      std::memset(s, 0, 16);
      // Tracks alternate between the heads: with two heads, track 5 is cylinder 2, head 1.
      // Cylinders and heads count from 0, sectors from 1.
      s[0] = static_cast<uint8_t>(t / g.Heads), s[1] = static_cast<uint8_t>(t % g.Heads);
      s[2] = static_cast<uint8_t>(r + 1), s[3] = static_cast<uint8_t>(n);
      s[4] = g.Sectors & 0xFF, s[5] = static_cast<uint8_t>(g.Sectors >> 8);
      s[14] = g.SectorSize & 0xFF, s[15] = static_cast<uint8_t>(g.SectorSize >> 8);
      if (int err = read((uint64_t{t} * g.Sectors + r) * g.SectorSize, reinterpret_cast<char*>(s + 16), g.SectorSize))
        return err;
    }
    if (int err = WriteAll(fd, 0x2B0 + t * trackBytes, track.data(), track.size())) return err;
  }
  return 0;
}

int WriteDim(int fd, const Geometry& g, const DiskReader& read, std::string& error) {
  const FloppyFormat* format = FloppyFormatOf(g.SectorSize, g.Sectors, g.Heads, g.Cylinders);
  // A negative DimMedia marks a format that DIM has no code for, as with 640K and 720K.
  if (format == nullptr || format->DimMedia < 0) {
    error = "a DIM image holds 2HD, 2HC and 1.44 MB floppies only";
    return EINVAL;
  }
  std::vector<uint8_t> header(256, 0);
  header[0] = static_cast<uint8_t>(format->DimMedia);
  // One byte a track from byte 1. The largest formats let through have 160 tracks, so this ends at
  // byte 160, short of the text at 0xAB.
  for (uint32_t t = 0; t < g.Cylinders * g.Heads; ++t) header[1 + t] = 1;
  std::memcpy(&header[0xAB], "DIFC HEADER  ", 13);
  if (int err = WriteAll(fd, 0, header.data(), header.size())) return err;
  return WritePlain(fd, 256, g, read);
}

}  // namespace

// Case does not matter, as the table's names are in capitals: "1.44m" finds "1.44M". The result
// points into the static table and is not to be freed.
const FloppyFormat* FindFloppyFormat(std::string_view name) {
  const std::string wanted = Upper(name);
  for (const FloppyFormat& f : kFloppies)
    if (f.Name == wanted) return &f;
  return nullptr;
}

// All four values must match: four of the formats share 512-byte sectors, two heads and 80
// cylinders, and differ only in sectors a track.
const FloppyFormat* FloppyFormatOf(uint32_t sectorSize, uint32_t sectors, uint32_t heads, uint32_t cylinders) {
  for (const FloppyFormat& f : kFloppies)
    if (f.SectorSize == sectorSize && f.Sectors == sectors && f.Heads == heads && f.Cylinders == cylinders) return &f;
  return nullptr;
}

ContainerKind ContainerOfName(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: "disks.d88/BOOT" has no extension and is
  // raw.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return ContainerKind::kRaw;
  const std::string ext = Upper(path.substr(dot + 1));
  if (ext == "FDI") return ContainerKind::kFdi;
  if (ext == "D88" || ext == "88D" || ext == "D98") return ContainerKind::kD88;
  if (ext == "DIM") return ContainerKind::kDim;
  if (ext == "HDI") return ContainerKind::kHdi;
  if (ext == "NHD") return ContainerKind::kNhd;
  // These are kept apart from unknown extensions, which count as raw, so that WriteContainer
  // refuses them rather than writing a plain image under such a name.
  if (ext == "NFD" || ext == "THD" || ext == "SLH" || ext == "HDD") return ContainerKind::kUnsupported;
  return ContainerKind::kRaw;
}

std::string_view ContainerName(ContainerKind kind) {
  switch (kind) {
    case ContainerKind::kRaw: return "raw";
    case ContainerKind::kFdi: return "FDI";
    case ContainerKind::kD88: return "D88";
    case ContainerKind::kDim: return "DIM";
    case ContainerKind::kHdi: return "HDI";
    case ContainerKind::kNhd: return "NHD";
    case ContainerKind::kUnsupported: break;
  }
  return "unsupported";
}

// A raw image answers false even when it holds a floppy, since its kind does not tell the medium.
bool IsFloppyContainer(ContainerKind kind) {
  return kind == ContainerKind::kFdi || kind == ContainerKind::kD88 || kind == ContainerKind::kDim;
}

// The pieces leave out what is zero: the rest of the FATs, the root directory and the data area
// must read as zeros. `fat16` is set only on success.
std::vector<Piece> MakeFat(const FatLayout& layout, bool& fat16, std::string& error) {
  const uint32_t ss = layout.SectorSize;
  const uint64_t total = layout.Bytes / ss;
  const uint32_t reserved = 1;
  const uint64_t rootSectors = (uint64_t{layout.RootEntries} * 32 + ss - 1) / ss;
  // The clusters and FAT size for `perCluster`: the FAT grows until it holds every cluster.
  auto shape = [&](uint32_t perCluster, uint64_t& clusters, uint64_t& fatSectors) {
    // A FAT size given by the layout is taken as it is, and the loop ends after one pass.
    fatSectors = layout.FatSectors != 0 ? layout.FatSectors : 1;
    for (;;) {
      const uint64_t used = reserved + 2 * fatSectors + rootSectors;
      clusters = total > used ? (total - used) / perCluster : 0;
      const bool sixteen = clusters >= 4085;
      // Two entries are reserved before the first cluster's. A 2HD floppy has 1232 - (1 + 2 * 2 +
      // 6) = 1221 clusters; 1223 entries of 12 bits take 1835 bytes, so two 1024-byte sectors.
      const uint64_t need = sixteen ? (clusters + 2) * 2 : ((clusters + 2) * 3 + 1) / 2;
      const uint64_t sectors = (need + ss - 1) / ss;
      // A larger FAT leaves fewer clusters, so the need shrinks as the FAT grows and the loop
      // ends.
      if (sectors <= fatSectors || layout.FatSectors != 0) return;
      fatSectors = sectors;
    }
  };
  uint32_t perCluster = layout.ClusterSectors;
  uint64_t clusters = 0, fatSectors = 0;
  if (perCluster == 0) {
    // As PC-98 DOS chooses: clusters kept to 32767 while a cluster is at most 32 KB, and within
    // FAT16's 65524 up to 64 KB.
    for (perCluster = 1;; perCluster *= 2) {
      // For 100 MB in 1024-byte sectors, one and two sectors a cluster give about 102000 and 51000
      // clusters, both too many; four give about 25600 and are taken.
      shape(perCluster, clusters, fatSectors);
      const uint64_t bytes = uint64_t{perCluster} * ss;
      if (clusters <= 32767 || (bytes >= 32768 && clusters <= 65524)) break;
      // The boot sector keeps the sectors a cluster in one byte, and the next power of two after
      // 128 would not fit.
      if (bytes >= 65536 || perCluster >= 128) {
        error = "too large for FAT16 (at most " + std::to_string(65524ull * 65536 / 1048576) + " MB a partition)";
        return {};
      }
    }
  } else {
    shape(perCluster, clusters, fatSectors);
  }
  // Also catches a size that the boot sector, FATs and root directory use up, where the count is
  // 0.
  if (clusters < 16) {
    error = "too small for a FAT filesystem";
    return {};
  }
  fat16 = clusters >= 4085;
  // The signature goes to bytes 510 and 511 even in larger sectors, so SectorSize must be at least
  // 512.
  std::vector<uint8_t> boot(ss, 0);
  // A jump over the parameters to a halt: the filesystem holds no system to start.
  boot[0] = 0xEB, boot[1] = 0x3C, boot[2] = 0x90;
  std::memcpy(&boot[3], "KOLU1.0 ", 8);
  Put16(boot, 11, ss);
  boot[13] = static_cast<uint8_t>(perCluster);
  Put16(boot, 14, reserved);
  boot[16] = 2;
  Put16(boot, 17, layout.RootEntries);
  // The 16-bit count stays 0 when the total does not fit it, which sends readers to the 32-bit one
  // at byte 32.
  if (total < 65536) Put16(boot, 19, static_cast<uint32_t>(total));
  else Put32(boot, 32, total);
  boot[21] = layout.Media;
  Put16(boot, 22, static_cast<uint32_t>(fatSectors));
  Put16(boot, 24, layout.TrackSectors);
  Put16(boot, 26, layout.Heads);
  Put32(boot, 28, layout.HiddenSectors);
  boot[36] = layout.Media == 0xF8 ? 0x80 : 0x00;
  boot[38] = 0x29;
  Put32(boot, 39, layout.Serial);
  std::string label = layout.Label.empty() ? "NO NAME" : layout.Label;
  label.resize(11, ' ');
  std::memcpy(&boot[43], label.data(), 11);
  std::memcpy(&boot[54], fat16 ? "FAT16   " : "FAT12   ", 8);
  // The jump at byte 0 lands here (2 + 0x3C = 62): a halt, then a jump three bytes back to it
  // should an interrupt wake the processor.
  boot[62] = 0xF4, boot[63] = 0xEB, boot[64] = 0xFD;
  boot[510] = 0x55, boot[511] = 0xAA;
  std::vector<Piece> pieces;
  pieces.push_back({0, std::move(boot)});
  // The two reserved entries: the media byte, then all ones, in 3 bytes for FAT12 and 4 for FAT16.
  std::vector<uint8_t> fat(fat16 ? 4 : 3, 0xFF);
  fat[0] = layout.Media;
  for (int copy = 0; copy < 2; ++copy) pieces.push_back({(reserved + copy * fatSectors) * ss, fat});
  // The label takes the root directory's first entry. Without a label there is no entry, though
  // the boot sector says "NO NAME".
  if (!layout.Label.empty()) {
    std::vector<uint8_t> entry(32, 0);
    std::memcpy(entry.data(), label.data(), 11);
    entry[11] = 0x08;
    uint16_t time = 0, date = 0;
    DosNow(time, date);
    Put16(entry, 22, time);
    Put16(entry, 24, date);
    pieces.push_back({(reserved + 2 * fatSectors) * ss, std::move(entry)});
  }
  return pieces;
}

Geometry HardDiskGeometry(uint32_t sectorSize, const std::vector<uint64_t>& partitionBytes) {
  Geometry g;
  g.SectorSize = sectorSize;
  // IDE disks of 512-byte sectors as 17 x 8, SASI disks of 256-byte sectors as 33 x 8.
  g.Sectors = sectorSize == 256 ? 33 : 17;
  g.Heads = 8;
  const uint64_t cylinder = uint64_t{g.SectorSize} * g.Sectors * g.Heads;
  // Cylinder 0 is kept for the IPL and the partition table; partitions start at cylinder 1.
  uint64_t cylinders = 1;
  // Partitions fill whole cylinders. With 256-byte sectors a cylinder is 67584 bytes, so 10 MB
  // takes 156 of them.
  for (uint64_t bytes : partitionBytes) cylinders += (bytes + cylinder - 1) / cylinder;
  // Capped rather than cut to 32 bits, so that an enormous disk still fails MakeHardDisk's limit
  // instead of wrapping to a small count.
  g.Cylinders = static_cast<uint32_t>(std::min<uint64_t>(cylinders, UINT32_MAX));
  return g;
}

// `g` must come from HardDiskGeometry for the same sizes: whether the partitions fit its cylinders
// is not checked here.
std::vector<Piece> MakeHardDisk(const Geometry& g, const std::vector<uint64_t>& partitionBytes,
                                const std::string& label, std::string& error) {
  const uint64_t cylinder = uint64_t{g.SectorSize} * g.Sectors * g.Heads;
  // The table is one sector, of which at most 512 bytes are used: 8 entries with 256-byte sectors,
  // 16 with larger ones.
  const size_t entries = std::min<uint32_t>(g.SectorSize, 512) / 32;
  if (partitionBytes.empty() || partitionBytes.size() > entries) {
    error = "a disk of " + std::to_string(g.SectorSize) + "-byte sectors holds 1 to " + std::to_string(entries) +
            " partitions";
    return {};
  }
  if (g.Cylinders > 65535) {
    error = "the disk would need " + std::to_string(g.Cylinders) + " cylinders, more than its table can name";
    return {};
  }
  std::vector<Piece> pieces;
  // No boot loader: the IPL only halts, until a DOS installed on the disk writes its own.
  std::vector<uint8_t> ipl(g.SectorSize, 0);
  ipl[0] = 0xEB, ipl[1] = 0x06, ipl[2] = 0x90, ipl[3] = 0x90;
  std::memcpy(&ipl[4], "IPL1", 4);
  ipl[8] = 0xF4, ipl[9] = 0xEB, ipl[10] = 0xFD;
  if (g.SectorSize >= 512) ipl[510] = 0x55, ipl[511] = 0xAA;
  pieces.push_back({0, std::move(ipl)});
  std::vector<uint8_t> table(entries * 32, 0);
  uint32_t start = 1;
  for (size_t i = 0; i < partitionBytes.size(); ++i) {
    const uint32_t cylinders = static_cast<uint32_t>((partitionBytes[i] + cylinder - 1) / cylinder);
    FatLayout layout;
    // The filesystem gets the rounded-up size, so it reaches the end of its last cylinder.
    layout.Bytes = cylinders * cylinder;
    layout.SectorSize = std::max<uint32_t>(1024, g.SectorSize);
    layout.RootEntries = 512;
    layout.TrackSectors = g.Sectors;
    layout.Heads = g.Heads;
    // Counted in the disk's sectors, not the filesystem's larger ones: a partition at cylinder 1
    // of a 256-byte disk has 33 * 8 = 264 before it.
    layout.HiddenSectors = static_cast<uint32_t>(start * cylinder / g.SectorSize);
    layout.Label = label;
    // Adding the index keeps the serials of partitions made in the same second apart.
    layout.Serial = static_cast<uint32_t>(std::time(nullptr)) + static_cast<uint32_t>(i);
    bool fat16 = false;
    std::string why;
    std::vector<Piece> fat = MakeFat(layout, fat16, why);
    if (fat.empty()) {
      error = "partition " + std::to_string(i + 1) + " is " + why;
      return {};
    }
    for (Piece& p : fat) {
      p.Offset += start * cylinder;
      pieces.push_back(std::move(p));
    }
    // The end is inclusive: 160 cylinders from 1 end at 160, and the next partition starts at 161.
    const uint32_t end = start + cylinders - 1;
    uint8_t* e = &table[i * 32];
    e[0] = 0xA0;  // a DOS partition that can be started
    // The system id: FAT12, FAT16 of fewer than 65536 sectors, larger FAT16; active.
    const uint64_t sectors = layout.Bytes / layout.SectorSize;
    // The same sector count and limit by which MakeFat picks the 16-bit or 32-bit total, so the id
    // agrees with the boot sector.
    e[1] = !fat16 ? 0x81 : sectors < 65536 ? 0x91 : 0xA1;
    e[6] = start & 0xFF, e[7] = static_cast<uint8_t>(start >> 8);
    e[10] = start & 0xFF, e[11] = static_cast<uint8_t>(start >> 8);
    e[12] = static_cast<uint8_t>(g.Sectors - 1), e[13] = static_cast<uint8_t>(g.Heads - 1);
    e[14] = end & 0xFF, e[15] = static_cast<uint8_t>(end >> 8);
    std::string name = label.empty() ? "MS-DOS" : label;
    name.resize(16, ' ');
    std::memcpy(e + 16, name.data(), 16);
    start = end + 1;
  }
  // The table goes in the second sector. It comes last because the loop fills it, so the pieces
  // are not in order of offset.
  pieces.push_back({g.SectorSize, std::move(table)});
  return pieces;
}

int WriteContainer(int fd, ContainerKind kind, const Geometry& g, const DiskReader& read, std::string& error) {
  switch (kind) {
    case ContainerKind::kRaw: return WritePlain(fd, 0, g, read);
    case ContainerKind::kFdi:
    case ContainerKind::kHdi: {
      // A geometry that is no known floppy gets type 0, as does every HDI.
      const FloppyFormat* format = FloppyFormatOf(g.SectorSize, g.Sectors, g.Heads, g.Cylinders);
      const uint32_t type = kind == ContainerKind::kFdi && format != nullptr ? format->FdiType : 0;
      std::vector<uint8_t> header = FdiHeader(type, g);
      if (int err = WriteAll(fd, 0, header.data(), header.size())) return err;
      return WritePlain(fd, header.size(), g, read);
    }
    case ContainerKind::kNhd: {
      std::vector<uint8_t> h(512, 0);
      std::memcpy(h.data(), "T98HDDIMAGE.R0", 14);
      Put32(h, 0x110, 512);
      Put32(h, 0x114, g.Cylinders);
      Put16(h, 0x118, g.Heads);
      Put16(h, 0x11A, g.Sectors);
      Put16(h, 0x11C, g.SectorSize);
      if (int err = WriteAll(fd, 0, h.data(), h.size())) return err;
      return WritePlain(fd, h.size(), g, read);
    }
    case ContainerKind::kD88: return WriteD88(fd, g, read, error);
    case ContainerKind::kDim: return WriteDim(fd, g, read, error);
    case ContainerKind::kUnsupported: break;
  }
  error = "kolu-image cannot write that container";
  return EINVAL;
}

}  // namespace kolu::host::image
