#include "tools/overlay_content.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace kolu::tools {
namespace {

// A content behaves as a string whatever it holds: small in memory, large (or beyond the
// memory budget) in chunks of the scratch file, with writes that straddle chunks, gaps that
// read as zeros and cuts that leave zeros when the content grows again. The scratch file
// leaves no name in its folder.
TEST(OverlayContentTest, BehavesAsAStringInMemoryAndInTheScratchFile) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kolu-content-test";
  std::filesystem::create_directories(folder);
  auto store = std::make_shared<ContentStore>(folder.string());
  std::mt19937 random(7);
  struct Step {
    size_t Offset, Size;  // a write of random bytes; Size 0: cut to Offset
  };
  const std::vector<Step> steps[] = {
      {{0, 100}, {50, 10}, {4000, 10}},                            // stays in memory
      {{0, 70000}, {65530, 20}, {200000, 5}, {100, 0}, {300, 1}},  // spills into chunks
      {{0, ContentStore::kChunk * 3 + 7},
       {ContentStore::kChunk - 1, 2},
       {ContentStore::kChunk * 2, 0},
       {ContentStore::kChunk * 2 + 100, 1}},
  };
  // A budget already spent sends even a small content to the scratch file.
  std::vector<std::unique_ptr<OverlayContent>> filler;
  for (const auto& list : steps) {
    OverlayContent content(store);
    std::string want;
    for (const Step& step : list) {
      if (step.Size == 0) {
        ASSERT_EQ(content.Resize(step.Offset), 0);
        want.resize(step.Offset);
        continue;
      }
      std::string bytes(step.Size, '\0');
      for (char& c : bytes) c = static_cast<char>(random());
      ASSERT_EQ(content.Write(step.Offset, bytes.data(), bytes.size()), 0);
      if (want.size() < step.Offset + step.Size) want.resize(step.Offset + step.Size, '\0');
      want.replace(step.Offset, step.Size, bytes);
    }
    EXPECT_EQ(content.size(), want.size());
    EXPECT_TRUE(content.Text() == want);
    char part[10] = {};
    EXPECT_EQ(content.Read(want.size() - 3, part, sizeof part), 3);
    EXPECT_EQ(content.Read(want.size() + 5, part, sizeof part), 0);
  }
  for (int i = 0; i < 200; ++i) {
    filler.push_back(std::make_unique<OverlayContent>(store));
    std::string block(ContentStore::kChunk, static_cast<char>('a' + i % 26));
    ASSERT_EQ(filler.back()->Write(0, block.data(), block.size()), 0);
  }
  OverlayContent late(store);
  ASSERT_EQ(late.Write(0, "late", 4), 0);
  EXPECT_EQ(late.Text(), "late");
  EXPECT_EQ(filler[3]->Text(), std::string(ContentStore::kChunk, 'd'));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kolu::tools
