/*
 * Turns an LZH archive into a list of member records and decodes one member at a time through
 * liblhasa. ReadLzhDirectory walks from header to header, stepping over the packed data, and stops
 * at the end mark or at the first header that fails a check. The records it fills carry the data
 * offset, packed size, length and CRC that DecodeLzhMember relies on, so a member must be decoded
 * from the same file it was listed from. Both go through a buffered reader that cannot pass a
 * given end.
 */
#include "commands/lzh_archive.h"

#include <lhasa.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "host/disk/disk.h"
#include "host/disk/dos_names.h"
#include "host/text/charset.h"

namespace kolu::commands {
namespace {

// The size of a level 2 header is a 16-bit field, so this is the most it can state.
constexpr size_t kLevel2MaxHeader = 65535;
constexpr size_t kDecodeBuffer = 64 * 1024;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | (static_cast<uint32_t>(Le16(p + 2)) << 16); }

// The archive read through a buffer of its own: headers and packed data come in reads of a few
// bytes, which reach the file 64 KB at a time.
class ArchiveReader {
 public:
  /// Reads no further than `end`.
  ArchiveReader(host::DosFile& file, uint64_t end) : file_(file), end_(end) {}
  // Nothing is read here: a position still inside the buffered window is served from memory by the
  // next Read.
  void Seek(uint64_t position) { position_ = position; }
  /// Up to `size` bytes from the position on; 0 at the end, -1 when the file cannot be read.
  int64_t Read(char* buffer, size_t size) {
    // The window covers start_ up to, not including, start_ + held_; anything outside it refills
    // from position_, cut at end_. With held_ at 0 the window is empty, so the first Read always
    // refills.
    if (position_ < start_ || position_ >= start_ + held_) {
      if (position_ >= end_) return 0;
      buffer_.resize(static_cast<size_t>(std::min<uint64_t>(kReadBuffer, end_ - position_)));
      host::IoResult got = file_.ReadAt(static_cast<int64_t>(position_), buffer_.data(), buffer_.size());
      if (!got.Ok()) return -1;
      start_ = position_;
      held_ = static_cast<size_t>(got.Count);
      if (held_ == 0) return 0;
    }
    const size_t within = static_cast<size_t>(position_ - start_);
    // A read stops at the window's edge and may return less than asked, which is why ReadExactly
    // loops.
    const size_t n = std::min(size, held_ - within);
    std::memcpy(buffer, buffer_.data() + within, n);
    position_ += n;
    return static_cast<int64_t>(n);
  }

 private:
  static constexpr size_t kReadBuffer = 64 * 1024;
  host::DosFile& file_;
  uint64_t end_;
  std::vector<char> buffer_;
  uint64_t position_ = 0, start_ = 0;
  size_t held_ = 0;
};

// Reads exactly `size` bytes at the reader's position; false when the file ends first.
bool ReadExactly(ArchiveReader& file, uint8_t* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    int64_t got = file.Read(reinterpret_cast<char*>(buffer) + done, size - done);
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

// A stored name made a DOS path: FFh (level 2's folder mark), "/" and "\" between folders
// become "\", the second byte of a double-byte character is kept with its first.
std::string DosPathOfStoredName(std::string_view stored) {
  std::string path;
  for (size_t i = 0; i < stored.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(stored[i]);
    // Bytes 83h 5Ch 5Ch 41h become the pair 83h 5Ch, then a separator, then "A". FFh is left to
    // the next branch, and a lead byte that ends the name is copied alone.
    if (host::IsSjisLead(c) && c != 0xFF && i + 1 < stored.size()) {
      path.append(stored.substr(i, 2));
      ++i;
    } else if (c == 0xFF || c == '/' || c == '\\') {
      path += '\\';
    } else {
      path += static_cast<char>(c);
    }
  }
  return path;
}

// Converts in UTC, so the result does not depend on the host's time zone.
void SetUnixTime(LzhMember& member, uint32_t unixTime) {
  std::time_t t = unixTime;
  std::tm parts{};
  gmtime_r(&t, &parts);
  // The DOS year is seven bits counted from 1980. Unix time 0 gives 1970, -10, held at 0, so the
  // date becomes 1 January 1980 (0021h).
  int year = std::clamp(parts.tm_year + 1900 - 1980, 0, 127);
  member.DosDate = static_cast<uint16_t>((year << 9) | ((parts.tm_mon + 1) << 5) | parts.tm_mday);
  // Seconds are stored halved to fit five bits: 59 becomes 29, read back as 58.
  member.DosTime = static_cast<uint16_t>((parts.tm_hour << 11) | (parts.tm_min << 5) | (parts.tm_sec / 2));
}

// The extended headers from `p` on (levels 1 and 2): each is a type byte, its data, and the
// size of the next one. The file name (else `name`, the base header's), the folders and the DOS
// attribute are taken; false when one runs past `end`.
bool ReadExtendedHeaders(const uint8_t* p, const uint8_t* end, uint16_t firstSize, std::string name, LzhMember& member,
                         uint64_t& extendedBytes) {
  std::string directory;
  for (uint16_t size = firstSize; size != 0;) {
    // A size counts the type byte, the data and the two-byte size of the next header, so 3 is the
    // least; size 8 holds 5 bytes of data. The check also keeps p moving forward and inside the
    // buffer.
    if (size < 3 || end - p < size) return false;
    uint8_t type = p[0];
    std::string_view data(reinterpret_cast<const char*>(p + 1), size - 3);
    if (type == 0x01) {
      name = std::string(data);
    } else if (type == 0x02) {
      directory = std::string(data);
      // The folders need a closing separator before the name is joined on: "A" FFh "B" with
      // "C.TXT" becomes "A\B\C.TXT".
      if (!directory.empty() && static_cast<uint8_t>(directory.back()) != 0xFF) directory += '\xFF';
    } else if (type == 0x40 && data.size() >= 1) {
      member.Attribute = static_cast<uint8_t>(data[0]);
    }
    extendedBytes += size;
    p += size;
    // The last two bytes of the header just passed hold the next one's size; 0 ends the chain.
    size = Le16(p - 2);
  }
  member.Path = DosPathOfStoredName(directory + name);
  return true;
}

// The header at the file's pointer; `first` is its first byte, already read. An empty Damage
// is a whole header.
bool ReadHeader(ArchiveReader& archive, uint8_t first, uint64_t position, uint64_t fileSize, LzhMember& member,
                std::string& damage) {
  // These 22 bytes are read before the level is known, since the level byte at offset 20 decides
  // how the rest is laid out.
  uint8_t base[22];
  base[0] = first;
  if (!ReadExactly(archive, base + 1, 21)) return damage = "header cut short", false;
  member.Method.assign(reinterpret_cast<const char*>(base + 2), 5);
  member.PackedSize = Le32(base + 7);
  member.OriginalSize = Le32(base + 11);
  member.Level = base[20];
  if (member.Method.size() != 5 || member.Method[0] != '-' || member.Method[4] != '-')
    return damage = "not a member header", false;
  std::vector<uint8_t> header(base, base + 22);
  uint64_t extendedBytes = 0;
  if (member.Level == 0 || member.Level == 1) {
    // The first byte leaves out itself and the checksum byte, hence the 2. The least total is 22
    // fixed bytes, the name and a two-byte CRC: an 8-byte name needs 32.
    size_t total = static_cast<size_t>(base[0]) + 2;
    if (total < 24 + static_cast<size_t>(base[21])) return damage = "header size too small", false;
    header.resize(total);
    if (!ReadExactly(archive, header.data() + 22, total - 22)) return damage = "header cut short", false;
    // The sum is kept modulo 256 and starts after the size and checksum bytes.
    uint8_t sum = 0;
    for (size_t i = 2; i < total; ++i) sum = static_cast<uint8_t>(sum + header[i]);
    if (sum != base[1]) return damage = "header checksum", false;
    member.DosTime = Le16(base + 15);
    member.DosDate = Le16(base + 17);
    member.Attribute = base[19];
    size_t nameLength = base[21];
    const std::string storedName(reinterpret_cast<const char*>(&header[22]), nameLength);
    member.Path = DosPathOfStoredName(storedName);
    member.Crc = Le16(&header[22 + nameLength]);
    if (member.Level == 1) {
      // The extended headers follow the base header; the packed size counts them.
      if (total < 27 + nameLength) return damage = "header size too small", false;
      // The base header's last two bytes start the chain. Each further size is known only once the
      // header before it is read, so the chain is gathered first and parsed afterwards.
      uint16_t next = Le16(&header[total - 2]);
      std::vector<uint8_t> extended;
      for (uint16_t size = next; size != 0;) {
        size_t at = extended.size();
        if (size < 3) return damage = "extended header", false;
        extended.resize(at + size);
        if (!ReadExactly(archive, extended.data() + at, size)) return damage = "header cut short", false;
        size = Le16(&extended[at + size - 2]);
      }
      if (!ReadExtendedHeaders(extended.data(), extended.data() + extended.size(), next, storedName, member,
                               extendedBytes))
        return damage = "extended header", false;
      // With a stored size of 1000 and 40 bytes of extended headers, 960 bytes of data remain. The
      // check keeps the unsigned subtraction from wrapping.
      if (extendedBytes > member.PackedSize) return damage = "extended header", false;
      member.PackedSize -= extendedBytes;
      // Appended so that header.size() is the whole length on disk, which DataOffset is computed
      // from.
      header.insert(header.end(), extended.begin(), extended.end());
    }
  } else if (member.Level == 2) {
    // Here the first two bytes together give the size of the whole header, extended headers
    // included, so the packed size needs no correction.
    size_t total = Le16(base);
    if (total < 26 || total > kLevel2MaxHeader) return damage = "header size", false;
    header.resize(total);
    if (!ReadExactly(archive, header.data() + 22, total - 22)) return damage = "header cut short", false;
    SetUnixTime(member, Le32(base + 15));
    member.Crc = Le16(&header[21]);
    // Stands unless an extended header of type 40h replaces it, so it must be set before they are
    // read.
    member.Attribute = 0x20;
    if (!ReadExtendedHeaders(&header[26], header.data() + total, Le16(&header[24]), "", member, extendedBytes))
      return damage = "extended header", false;
  } else {
    return damage = "unknown header level", false;
  }
  member.DataOffset = position + header.size();
  // The first test makes the subtraction in the second one valid; comparing this way avoids a sum
  // that could overflow.
  if (member.DataOffset > fileSize || member.PackedSize > fileSize - member.DataOffset)
    return damage = "data cut short", false;
  if (member.Path.empty()) return damage = "member without a name", false;
  return true;
}

// Shared between DecodeLzhMember and the ReadPacked callback: Left bounds what the decoder may
// take, and Failed keeps a read error apart from an ordinary end, since the callback reports both
// as 0.
struct DataSource {
  ArchiveReader* File;
  uint64_t Left;
  bool Failed = false;
};

size_t ReadPacked(void* buffer, size_t size, void* data) {
  auto* source = static_cast<DataSource*>(data);
  size_t want = static_cast<size_t>(std::min<uint64_t>(size, source->Left));
  if (want == 0) return 0;
  int64_t got = source->File->Read(static_cast<char*>(buffer), want);
  if (got < 0) {
    source->Failed = true;
    return 0;
  }
  source->Left -= static_cast<uint64_t>(got);
  return static_cast<size_t>(got);
}

}  // namespace

LzhDirectory ReadLzhDirectory(host::DosFile& file) {
  LzhDirectory directory;
  host::IoResult end = file.Seek(0, host::SeekFrom::kEnd);
  if (!end.Ok()) return directory.Damage = "cannot be read", directory;
  const uint64_t fileSize = static_cast<uint64_t>(end.Count);
  ArchiveReader archive(file, fileSize);
  uint64_t position = 0;
  while (position < fileSize) {
    archive.Seek(position);
    uint8_t first = 0;
    // A zero byte (or the file's end) is the archive's end mark.
    if (!ReadExactly(archive, &first, 1) || first == 0) break;
    LzhMember member;
    // The failed member is dropped, while Damage, already set by ReadHeader, tells why the list
    // ends here.
    if (!ReadHeader(archive, first, position, fileSize, member, directory.Damage)) break;
    // The next header follows the data directly. A header has at least 24 bytes, so the position
    // grows on every round and the loop ends.
    position = member.DataOffset + member.PackedSize;
    directory.Members.push_back(std::move(member));
  }
  return directory;
}

LzhDecodeResult DecodeLzhMember(host::DosFile& file, const LzhMember& member,
                                const std::function<bool(std::string_view)>& sink) {
  // One byte more than the method and zeroed, because copy adds no terminator and liblhasa takes a
  // C string.
  char method[6] = {};
  member.Method.copy(method, 5);
  LHADecoderType* type = lha_decoder_for_name(method);
  if (type == nullptr || member.IsFolder()) return LzhDecodeResult::kUnknownMethod;
  ArchiveReader archive(file, member.DataOffset + member.PackedSize);
  archive.Seek(member.DataOffset);
  // The decoder keeps a pointer to this, so it has to outlive the decoder.
  DataSource source{&archive, member.PackedSize};
  LHADecoder* decoder = lha_decoder_new(type, ReadPacked, &source, static_cast<size_t>(member.OriginalSize));
  if (decoder == nullptr) return LzhDecodeResult::kUnknownMethod;
  std::vector<uint8_t> buffer(kDecodeBuffer);
  LzhDecodeResult result = LzhDecodeResult::kOk;
  for (;;) {
    size_t got = lha_decoder_read(decoder, buffer.data(), buffer.size());
    if (got == 0) break;
    // Pieces reach the sink before the CRC is known, so a caller may already hold bytes of a
    // member that ends as kCrcError.
    if (!sink(std::string_view(reinterpret_cast<const char*>(buffer.data()), got))) {
      result = LzhDecodeResult::kWriteError;
      break;
    }
  }
  // A read failure is tested first, as the shortened output would otherwise be taken for a CRC
  // error. After a refused write the decoder has not finished, so its length and CRC are not
  // compared.
  if (result == LzhDecodeResult::kOk) {
    if (source.Failed) result = LzhDecodeResult::kReadError;
    else if (lha_decoder_get_length(decoder) != member.OriginalSize || lha_decoder_get_crc(decoder) != member.Crc)
      result = LzhDecodeResult::kCrcError;
  }
  lha_decoder_free(decoder);
  return result;
}

}  // namespace kolu::commands
