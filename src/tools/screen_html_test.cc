#include "tools/screen_html.h"

#include <gtest/gtest.h>

#include "host/terminal/screen_files.h"

namespace kolu::tools {
namespace {

TEST(ScreenHtml, CellsKeepGlyphColourAndReverse) {
  console::TextScreen screen;
  screen.PutText(0, 0, language::CountedString("A<"), 4);        // green
  screen.HighlightBar(0, 0, 0, 6);                               // the A: reverse yellow
  screen.PutText(0, 1, language::CountedString("\x83\x41"), 7);  // ア, a double-byte character
  const std::optional<console::TextScreen> dump = ScreenFromVram(host::VramBytes(screen));
  ASSERT_TRUE(dump.has_value());
  const std::string page = ScreenHtml(*dump, "a & b");
  EXPECT_NE(page.find("<title>a &amp; b</title>"), std::string::npos);
  EXPECT_NE(page.find("<div class=\"row\"><span class=\"s r6\">A</span><span class=\"s f4\">&lt;</span>"),
            std::string::npos);
  // The double-byte character spans two cells; the cell after it is not drawn apart.
  EXPECT_NE(page.find("<div class=\"row\"><span class=\"w f7\">ア</span><span class=\"s f7\">&nbsp;</span>"),
            std::string::npos);
}

TEST(ScreenHtml, OnlyADumpOfThePlanesIsAScreen) {
  EXPECT_FALSE(ScreenFromVram(std::string(kVramDumpBytes - 1, '\0')).has_value());
  EXPECT_FALSE(ScreenFromVram("").has_value());
}

}  // namespace
}  // namespace kolu::tools
