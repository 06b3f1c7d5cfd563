/*
 * Builds small LZH archives byte by byte and checks what ReadLzhDirectory and DecodeLzhMember make
 * of them. Level0, Level1 and Level2 each return one complete member, header and data, so a test
 * joins members by adding strings and appends a zero byte where it wants an end mark. The fixture
 * writes the bytes to a scratch file, and the directory read from it supplies the members to
 * decode. Sizes and checksums are computed here, so a damaged case starts from a sound member and
 * alters or cuts chosen bytes.
 */
#include "commands/lzh_archive.h"

#include <gtest/gtest.h>

#include <string>

#include "host/disk/posix_disk.h"
#include "test/test_support.h"

namespace kolu::commands {
namespace {

// Lowest byte first: Le(0x18816000, 4) gives 00 60 81 18, so the DOS time 6000h comes before the
// date 1881h.
std::string Le(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// Starts from 0 and works from the low bit up with the reflected polynomial A001h; empty data
// gives 0.
uint16_t Crc16(std::string_view data) {
  uint16_t crc = 0;
  for (unsigned char c : data) {
    crc ^= c;
    for (int i = 0; i < 8; ++i)
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

// A level-0 member: header (size, checksum, method, sizes, time, attribute, level, name, CRC)
// and the data.
std::string Level0(const std::string& name, const std::string& data, const std::string& method = "-lh0-") {
  // The level byte is added as a one-character string because a zero inside a literal would end
  // it. With the size and checksum bytes in front, the level stands at offset 20 and the name
  // starts at 22.
  std::string body = method + Le(static_cast<uint32_t>(data.size()), 4) + Le(static_cast<uint32_t>(data.size()), 4) +
                     Le(0x18816000, 4) + "\x20" + std::string(1, '\0') + static_cast<char>(name.size()) + name +
                     Le(Crc16(data), 2);
  uint8_t sum = 0;
  for (unsigned char c : body) sum = static_cast<uint8_t>(sum + c);
  // The size byte and the sum cover only the body, not these two leading bytes. "B.TXT" has a body
  // of 20 + 5 + 2 = 27 bytes and so a header of 29.
  return static_cast<char>(body.size()) + std::string(1, static_cast<char>(sum)) + body + data;
}

// A level-2 member whose folders stand in their own extended header, FFh after each.
std::string Level2(const std::string& folders, const std::string& name, const std::string& data) {
  // Each size stands before its extended header and counts the type byte, the content and the next
  // size field, hence 3 + length; a size of 0 ends the chain. The name comes before the folders
  // here, so the reader has to put the path in order itself.
  std::string extended = Le(static_cast<uint32_t>(3 + name.size()), 2) + "\x01" + name;
  if (!folders.empty()) extended += Le(static_cast<uint32_t>(3 + folders.size()), 2) + "\x02" + folders;
  extended += Le(0, 2);
  std::string base = "-lh0-" + Le(static_cast<uint32_t>(data.size()), 4) + Le(static_cast<uint32_t>(data.size()), 4) +
                     Le(702000000, 4) + "\x20\x02" + Le(Crc16(data), 2) + "M";
  // The total counts its own two bytes, and this level has no checksum byte.
  return Le(static_cast<uint32_t>(2 + base.size() + extended.size()), 2) + base + extended + data;
}

// A level-1 member whose folders stand in an extended header after the base header; the packed
// size counts the extended headers too.
std::string Level1(const std::string& name, const std::string& folders, const std::string& data) {
  // The size of this header is the last field of the base header. With folders of 7 bytes it is 1
  // + 7 + 2 = 10, and nine data bytes then give a packed size of 19.
  std::string extended = "\x02" + folders + Le(0, 2);
  std::string body = "-lh0-" + Le(static_cast<uint32_t>(extended.size() + data.size()), 4) +
                     Le(static_cast<uint32_t>(data.size()), 4) + Le(0x18816000, 4) + "\x20\x01" +
                     static_cast<char>(name.size()) + name + Le(Crc16(data), 2) + "M" +
                     Le(static_cast<uint32_t>(extended.size()), 2);
  uint8_t sum = 0;
  for (unsigned char c : body) sum = static_cast<uint8_t>(sum + c);
  return static_cast<char>(body.size()) + std::string(1, static_cast<char>(sum)) + body + extended + data;
}

class LzhArchiveTest : public ::testing::Test {
 protected:
  std::unique_ptr<host::DosFile> Archive(const std::string& bytes) {
    scratch_.Write("T.LZH", bytes);
    return disk_.Open(host::DiskPath::Host(scratch_.Host("T.LZH")), host::OpenMode::kRead).File;
  }

  std::string Decoded(host::DosFile& file, const LzhMember& member, LzhDecodeResult& result) {
    std::string out;
    // The comma expression appends the piece and then answers true, so the sink never refuses
    // data.
    result = DecodeLzhMember(file, member, [&](std::string_view data) { return out.append(data), true; });
    return out;
  }

  test::ScratchFolder scratch_{"kolu-lzh"};
  host::PosixDisk disk_{host::DriveFolders{}};
};

TEST_F(LzhArchiveTest, ReadsNamesAsStoredAndDecodesStoredData) {
  // Level 0 with "/" and "\" between folders; level 2 with FFh; ソ is 83h 5Ch.
  auto file = Archive(Level0("DIR/Sub\\a.txt", "hello") + Level2("GAME\xff\x83\x5c\xff", "\x83\x5c.TXT", "data") +
                      Level1("B.TXT",
                             "L1\xff"
                             "DIR\xff",
                             "level one") +
                      '\0');
  LzhDirectory directory = ReadLzhDirectory(*file);
  ASSERT_EQ(directory.Members.size(), 3u) << directory.Damage;
  EXPECT_EQ(directory.Damage, "");
  EXPECT_EQ(directory.Members[0].Path, "DIR\\Sub\\a.txt");
  EXPECT_EQ(directory.Members[0].DosDate, 0x1881);
  EXPECT_EQ(directory.Members[1].Path, "GAME\\\x83\x5c\\\x83\x5c.TXT");
  LzhDecodeResult result;
  // Member 1 is decoded before member 0, so decoding must go by the member's DataOffset and not by
  // where the file pointer was left.
  EXPECT_EQ(Decoded(*file, directory.Members[1], result), "data");
  EXPECT_EQ(result, LzhDecodeResult::kOk);
  EXPECT_EQ(Decoded(*file, directory.Members[0], result), "hello");
  EXPECT_EQ(directory.Members[2].Path, "L1\\DIR\\B.TXT");
  EXPECT_EQ(Decoded(*file, directory.Members[2], result), "level one");
  EXPECT_EQ(result, LzhDecodeResult::kOk);
}

TEST_F(LzhArchiveTest, DamageEndsTheListAndKeepsWhatCameBefore) {
  const std::string good = Level0("GOOD.TXT", "good");
  std::string badSum = Level0("B.TXT", "x");
  badSum[1] = static_cast<char>(badSum[1] + 1);
  std::string level3 = Level0("B.TXT", "x");
  // Offset 20 is the level byte. The checksum is left as it was, so the row below expects the
  // level to be judged before the sum.
  level3[20] = 3;
  // For "B.TXT" a cut at 10 falls in the fixed fields, at 25 inside the name, and at 30 after one
  // of three data bytes. The "header size" row claims 10 bytes for a level-2 header, fewer than
  // its fixed fields take.
  const struct {
    const char* what;
    std::string bytes;
    size_t members;
  } rows[] = {
      {"", good, 1},  // the file's end stands for the end mark
      {"header cut short", good + Level0("B.TXT", "x").substr(0, 10), 1},
      {"header cut short", good + Level0("B.TXT", "x").substr(0, 25), 1},
      {"data cut short", good + Level0("B.TXT", "xyz").substr(0, 30), 1},
      {"header checksum", good + badSum + '\0', 1},
      {"unknown header level", good + level3, 1},
      {"not a member header", good + std::string(30, 'Z'), 1},
      {"header size", good + std::string("\x0a\0-lh0-", 7) + std::string(13, '\0') + "\x02" + std::string(10, '\0'), 1},
      {"member without a name", Level0("", "x") + '\0', 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.bytes.size());
    auto file = Archive(row.bytes);
    LzhDirectory directory = ReadLzhDirectory(*file);
    EXPECT_EQ(directory.Members.size(), row.members);
    EXPECT_EQ(directory.Damage, row.what);
  }
}

TEST_F(LzhArchiveTest, CrcErrorsAndUnknownMethodsAreReported) {
  std::string bytes = Level0("A.TXT", "abc") + Level0("B.TXT", "abc", "-lhz-") + '\0';
  // The first "abc" is the data of A.TXT. Its length and header stay valid, so only the data's CRC
  // can show the change.
  bytes[bytes.find("abc")] = 'X';
  auto file = Archive(bytes);
  LzhDirectory directory = ReadLzhDirectory(*file);
  ASSERT_EQ(directory.Members.size(), 2u);
  LzhDecodeResult result;
  Decoded(*file, directory.Members[0], result);
  EXPECT_EQ(result, LzhDecodeResult::kCrcError);
  Decoded(*file, directory.Members[1], result);
  EXPECT_EQ(result, LzhDecodeResult::kUnknownMethod);
}

}  // namespace
}  // namespace kolu::commands
