// LZH archives: the member headers (levels 0, 1 and 2) read into plain records, every field
// checked against what the header holds, and a member's data decoded through liblhasa.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kolu::host {
class DosFile;
}

namespace kolu::commands {

/// One member of an archive, as its header gives it.
struct LzhMember {
  std::string Method;  ///< "-lh0-", "-lh5-", "-lhd-" (a folder) ...
  /// The stored path in Shift-JIS, folders separated by "\" (level 2's FFh separators and a
  /// "/" between names both become "\"; a 5Ch that is the second byte of a double-byte
  /// character stays part of it). Letters as stored.
  std::string Path;
  uint64_t PackedSize = 0;
  uint64_t OriginalSize = 0;
  uint16_t Crc = 0;
  uint8_t Attribute = 0;
  uint8_t Level = 0;
  /// The modification time as a DOS date and time (level 2's Unix time is converted).
  uint16_t DosDate = 0;
  uint16_t DosTime = 0;
  /// Where the member's data starts in the archive.
  uint64_t DataOffset = 0;
  bool IsFolder() const { return Method == "-lhd-"; }
};

/// The members of an archive in their order, and why reading stopped early (empty when the
/// archive's end mark or its last byte was reached cleanly).
struct LzhDirectory {
  std::vector<LzhMember> Members;
  std::string Damage;
};

/// Reads every member header of the archive (the file's pointer is moved). A header that is cut
/// short, fails its checksum, holds sizes beyond the file or a level this reader does not know
/// ends the list: the members before it stay.
LzhDirectory ReadLzhDirectory(host::DosFile& archive);

enum class LzhDecodeResult { kOk, kUnknownMethod, kReadError, kCrcError, kWriteError };

/// Decodes one member's data and hands it on in pieces to `sink`, which answers false when it
/// cannot take them. kCrcError also covers data that ends before the member's length.
LzhDecodeResult DecodeLzhMember(host::DosFile& archive, const LzhMember& member,
                                const std::function<bool(std::string_view)>& sink);

}  // namespace kolu::commands
