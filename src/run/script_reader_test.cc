#include "run/script_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/disk/posix_disk.h"
#include "run/program_end.h"
#include "test/test_support.h"

namespace kolu::run {
namespace {

namespace fs = std::filesystem;

class ScriptReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { path_ = (dir_ / "SCRIPT.SCR").string(); }

  void Write(const std::string& bytes, const std::string& path = {}) {
    std::ofstream(path.empty() ? path_ : path, std::ios::binary) << bytes;
  }
  // Every line from the first to the end, joined by "|".
  std::string ReadAll() {
    reader_.Reopen(disk_, host::DiskPath::Host(path_));
    std::string out;
    language::CountedString line;
    while (!reader_.AtEnd()) {
      reader_.ReadLine(line);
      out += line.Str() + "|";
    }
    return out;
  }

  test::ScratchFolder scratch_{"kolu-reader"};
  const fs::path dir_ = scratch_.Root();
  std::string path_;
  host::PosixDisk disk_{host::DriveFolders{}};
  ScriptReader reader_;
};

TEST_F(ScriptReaderTest, DosReadingRules) {
  const std::pair<std::string, std::string> rows[] = {
      {"A\r\nB\r\n", "A|B|"},
      {"A\rB", "A|B|"},
      {"A\n\rB\r\n", "A\n|B|"},  // a lone LF is part of the line in a file with CR
      {"A\r\n\nB\r", "A|\nB|"},  // only one LF after the CR belongs to the line end
      {"A\r\nB\x1a"
       "C\r\n",
       "A|B|"},  // Ctrl-Z ends the readable text
      {"\x1a"
       "A\r\n",
       ""},
      {"A\nB\n\nC", "A|B||C|"},  // no CR at all: LF ends lines
      {"", ""},
  };
  for (const auto& [bytes, want] : rows) {
    Write(bytes);
    EXPECT_EQ(ReadAll(), want) << testing::PrintToString(bytes);
  }
}

TEST_F(ScriptReaderTest, LongLinesKeepTheirFirst255Bytes) {
  Write(std::string(1000, 'x') + "\r\nNEXT\r\n");
  reader_.Reopen(disk_, host::DiskPath::Host(path_));
  language::CountedString line;
  reader_.ReadLine(line);
  EXPECT_EQ(line.Length(), 255);
  reader_.ReadLine(line);
  EXPECT_EQ(line.Str(), "NEXT");
}

TEST_F(ScriptReaderTest, ReadingAtTheEndGivesEmptyLines) {
  Write("A\r\n");
  reader_.Reopen(disk_, host::DiskPath::Host(path_));
  language::CountedString line;
  reader_.ReadLine(line);
  EXPECT_TRUE(reader_.AtEnd());
  reader_.ReadLine(line);
  EXPECT_EQ(line.Str(), "");
}

TEST_F(ScriptReaderTest, SkipLinesLandsOnTheSameLineWithOrWithoutTheIndex) {
  std::string text;
  for (int i = 1; i <= 500; ++i) text += "L" + std::to_string(i) + "\r\n";
  Write(text);
  language::CountedString line;
  for (uint32_t target : {10u, 400u, 3u, 499u, 0u, 600u}) {
    reader_.Reopen(disk_, host::DiskPath::Host(path_));
    reader_.SkipLines(target);
    reader_.ReadLine(line);
    EXPECT_EQ(line.Str(), target < 500 ? "L" + std::to_string(target + 1) : "") << target;
  }
}

// The index keeps every 32nd line start: a jump lands on the right line on either side of a
// block's edge, through CR-only line ends, LFs inside lines and lines past 255 bytes, whether
// the index reaches the target or not yet.
TEST_F(ScriptReaderTest, SkipLinesLandsOnBlockEdgesWithMixedLineEnds) {
  std::string text;
  const char* ends[] = {"\r\n", "\r", "\n\r\n"};
  for (int i = 1; i <= 200; ++i)
    text += "L" + std::to_string(i) + (i % 7 == 0 ? std::string(300, 'x') : "") + ends[i % 3];
  Write(text);
  std::vector<std::string> lines;
  reader_.Reopen(disk_, host::DiskPath::Host(path_));
  language::CountedString line;
  for (int i = 0; i < 200; ++i) {
    reader_.ReadLine(line);
    lines.push_back(line.Str());
  }
  ScriptReader fresh;
  for (ScriptReader* reader : {&fresh, &reader_}) {
    for (uint32_t target : {31u, 33u, 32u, 0u, 63u, 64u, 65u, 199u, 100u, 96u, 1u, 160u, 250u}) {
      reader->Reopen(disk_, host::DiskPath::Host(path_));
      reader->SkipLines(target);
      reader->ReadLine(line);
      EXPECT_EQ(line.Str(), target < 200 ? lines[target] : "") << target;
    }
  }
}

TEST_F(ScriptReaderTest, AChangedOrReplacedFileIsReadAgain) {
  Write("OLD\r\n");
  EXPECT_EQ(ReadAll(), "OLD|");
  Write("NEWER\r\n");  // changed in place
  EXPECT_EQ(ReadAll(), "NEWER|");
  std::string other = (dir_ / "OTHER").string();
  Write("REPLACED\r\n", other);
  fs::rename(other, path_);  // replaced under its name
  EXPECT_EQ(ReadAll(), "REPLACED|");
}

TEST_F(ScriptReaderTest, ARemovedFileEndsTheProgramWithTheIoReport) {
  // The report names the host file as it stands, whatever its characters.
  for (const std::string& name : {std::string("SCRIPT.SCR"), std::string("インストール.SCR")}) {
    path_ = (dir_ / name).string();
    Write("A\r\n");
    ReadAll();
    fs::remove(path_);
    try {
      reader_.Reopen(disk_, host::DiskPath::Host(path_));
      ADD_FAILURE() << "no end for " << name;
    } catch (const run::ProgramEnd& end) {
      EXPECT_EQ(end.ExitCode, 2);
      EXPECT_EQ(end.Report, "kolu: I/O error 2 (file not found): " + path_);
    }
  }
}

}  // namespace
}  // namespace kolu::run
