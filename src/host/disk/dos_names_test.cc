#include "host/disk/dos_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace kolu::host {
namespace {

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : " ") + name;
  return out;
}

TEST(AssignDosNames, ExampleTable) {
  struct Row {
    std::vector<std::string> host;
    std::string want;
  };
  const Row rows[] = {
      {{"SETUP.EXE", "README", "A.C"}, "SETUP.EXE README A.C"},
      {{"setup.exe", "Data"}, "SETUP.EXE DATA"},
      // The name that already is a DOS name keeps it; its case variants get aliases.
      {{"setup.exe", "SETUP.EXE", "Setup.exe"}, "SETUP~2.EXE SETUP.EXE SETUP~1.EXE"},
      {{"LongFileName.txt", "readme.first.txt", "a b.c"}, "LONGFI~1.TXT README~1.TXT AB~1.C"},
      {{"longfilename.txt", "longfilename.text", "LONGFILENAME.TXT"}, "LONGFI~2.TXT LONGFI~1.TEX LONGFI~1.TXT"},
      {{".bashrc", "...", "x."}, "BASHRC~1 _~1 X~1"},
      // An alias never takes a name that an entry holds as its own.
      {{"LONGFI~1.TXT", "LongFileName.txt"}, "LONGFI~1.TXT LONGFI~2.TXT"},
      // Shift-JIS names stay; a character without a Shift-JIS form leaves an alias.
      {{"ソフト", "ソフト✓.txt", "日本語のなまえ.txt"},
       "\x83\x5c\x83\x74\x83\x67 \x83\x5c\x83\x74\x83\x67~1.TXT \x93\xfa\x96\x7b\x8c\xea~1.TXT"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Joined(row.host));
    EXPECT_EQ(Joined(AssignDosNames(row.host)), row.want);
  }
}

TEST(AssignDosNames, TenClashesShortenTheNamePart) {
  std::vector<std::string> host;
  for (int i = 0; i < 11; ++i) host.push_back("longname" + std::string(1, static_cast<char>('a' + i)) + ".txt");
  std::vector<std::string> names = AssignDosNames(host);
  EXPECT_EQ(names[8], "LONGNA~9.TXT");
  EXPECT_EQ(names[9], "LONGN~10.TXT");
  for (const std::string& name : names) EXPECT_TRUE(IsDosName(name)) << name;
}

// A folder of many long names that share their first bytes, with the DOS names and case
// variants that sit among their aliases: the aliases are the ones the plain search (every ~N
// from 1) gives.
TEST(AssignDosNames, ManySimilarNamesGetThePlainSearchesAliases) {
  std::vector<std::string> host;
  for (int i = 0; i < 1500; ++i) {
    const std::string n = std::to_string(i);
    host.push_back("installer_part_" + n + ".txt");
    if (i % 3 == 0) host.push_back("installer_part_" + n + ".TEXT");
    // Name parts of 6 to 10 bytes; parts that share only their first 5 bytes; names that
    // upper-case to a DOS name; DOS names that hold an alias.
    if (i % 7 == 0) host.push_back("instal" + n + ".txt");
    if (i % 11 == 0) host.push_back("INSTAX" + n + ".txt");
    if (i % 13 == 0) host.push_back("Insta~" + n + ".TXT");
    if (i % 17 == 0) host.push_back("INSTAL~" + std::to_string(i / 17 + 1) + ".TXT");
    if (i % 19 == 0) host.push_back("ソフトウェア" + n + ".txt");
  }
  host.push_back("INSTA~10.TXT");
  host.push_back("INST~100.TXT");
  std::vector<std::string> fast = AssignDosNames(host);
  std::vector<std::string> plain = AssignDosNamesByFullSearch(host);
  ASSERT_EQ(fast.size(), plain.size());
  for (size_t i = 0; i < host.size(); ++i) ASSERT_EQ(fast[i], plain[i]) << host[i];
  EXPECT_EQ(std::set<std::string>(fast.begin(), fast.end()).size(), fast.size());
}

TEST(IsDosName, ExampleTable) {
  const std::pair<std::string, bool> rows[] = {
      {"SETUP.EXE", true},    {"A", true},          {"12345678.123", true}, {"~$#!.{}", true},
      {"setup.exe", false},   {"123456789", false}, {"A.1234", false},      {"A.B.C", false},
      {"A.", false},          {".A", false},        {"A B", false},         {"A+B", false},
      {"\x83\x5c.TXT", true}, {"\xb1\xb2", true},   {"\x83", false},        {"", false},
  };
  for (const auto& [name, want] : rows) {
    SCOPED_TRACE(name);
    EXPECT_EQ(IsDosName(name), want);
  }
}

TEST(MatchesPattern, ExampleTable) {
  struct Row {
    const char* name;
    const char* pattern;
    bool want;
  };
  const Row rows[] = {
      {"SETUP.EXE", "*.*", true},
      {"README", "*.*", true},
      {"README", "*", true},
      {"SETUP.EXE", "*", false},
      {"SETUP.EXE", "*.EXE", true},
      {"SETUP.EXE", "s*.exe", true},
      {"SETUP.EXE", "SET?P.*", true},
      {"SET.EXE", "SET??.EXE", true},
      {"SETUP.COM", "*.EXE", false},
      {".", "*.*", true},
      {"..", "*.*", true},
      {".", "*.EXE", true},
      {"..", "A*.*", false},
      {"SETUP.EXE", "SETUP.EXE", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " ~ " + row.pattern);
    EXPECT_EQ(MatchesPattern(row.name, row.pattern), row.want);
  }
}

TEST(SplitDosPath, ExampleTable) {
  struct Row {
    std::string path, directory, name, extension;
  };
  const Row rows[] = {
      {"C:\\WORK\\DATA.TXT", "C:\\WORK\\", "DATA", ".TXT"},
      {"C:\\WORK\\", "C:\\WORK\\", "", ""},
      {"B:", "B:", "", ""},
      {"DATA.TXT", "", "DATA", ".TXT"},
      {"A:\\LONGFILENAME.TEXT", "A:\\", "LONGFILE", ".TEX"},
      {"A:\\DIR.X\\NAME", "A:\\DIR.X\\", "NAME", ""},
      {"a/b/c.d", "a/b/", "c", ".d"},
      // 83 5C is one character (ソ); its second byte is no "\".
      {"A:\\\x83\x5c\x83\x74\x83\x67.TXT", "A:\\", "\x83\x5c\x83\x74\x83\x67", ".TXT"},
      {"A:\\DIR\x83\x5c", "A:\\", "DIR\x83\x5c", ""},
      {"C:\\" + std::string(70, 'D') + "\\X.Y", "C:\\" + std::string(64, 'D'), "X", ".Y"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    DosPathParts parts = SplitDosPath(row.path);
    EXPECT_EQ(parts.Directory, row.directory);
    EXPECT_EQ(parts.Name, row.name);
    EXPECT_EQ(parts.Extension, row.extension);
  }
}

// The one rule by which the command processor's full paths, CD and the keys of the dry run and
// the journal tell that two spellings name one place.
TEST(CanonicalPathNames, ExampleTable) {
  const std::pair<std::string, std::string> rows[] = {
      {"C:\\GAME\\X.TXT", "GAME X.TXT"},
      {"c:/game/x.txt", "game x.txt"},
      {"GAME\\X", "GAME X"},
      {"C:\\GAME\\..\\X", "X"},
      {"C:\\..\\..\\X", "X"},
      {"..\\X", "X"},
      {"C:\\.\\SUB\\.\\Y\\", "SUB Y"},
      {"C:\\\\SUB//Y", "SUB Y"},
      {"C:\\", ""},
      {"C:", ""},
      {"", ""},
      {"C:\\GAME\\..", ""},
      // 83 5C is one character (ソ); its second byte is no "\".
      {"C:\\\x83\x5c\\A", "\x83\x5c A"},
      {"C:\\\x83\x5c\x83\x74\\..\\B", "B"},
      // A drive letter only at the start, as DOS has it.
      {"X\\C:", "X C:"},
  };
  for (const auto& [path, want] : rows) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Joined(CanonicalPathNames(path)), want);
  }
}

TEST(UpperCase, DosNamesKeepSecondBytesHostNamesRaiseEveryLetter) {
  // 83 61 is one Shift-JIS character whose second byte is "a".
  EXPECT_EQ(UpperDosName("setup.exe\x83\x61"
                         "b"),
            "SETUP.EXE\x83\x61"
            "B");
  // In UTF-8 no byte of a longer character is a letter: every letter is raised.
  EXPECT_EQ(UpperAscii("\xe3\x81\x82"
                       "ab.txt"),
            "\xe3\x81\x82"
            "AB.TXT");
  EXPECT_EQ(UpperDosName("\xe3\x81\x82"
                         "ab.txt"),
            "\xe3\x81\x82"
            "aB.TXT");
}

TEST(DirectoryPart, IsNeverCut) {
  std::string folder = "/" + std::string(100, 'd') + "/";
  EXPECT_EQ(DirectoryPart(folder + "CONFIG.SYS"), folder);
  EXPECT_EQ(DirectoryPart("CONFIG.SYS"), "");
  EXPECT_EQ(DirectoryPart("A:CONFIG.SYS"), "A:");
}

TEST(SjisToHostText, ConvertsOnlyWhatComesBackUnchanged) {
  EXPECT_EQ(SjisToHostText("SETUP.EXE"), "SETUP.EXE");
  EXPECT_EQ(SjisToHostText("\x83\x5c\x83\x74\x83\x67"), "ソフト");
  EXPECT_EQ(SjisToHostText("A\x83"), "A\x83");  // a lead byte without its second byte
}

}  // namespace
}  // namespace kolu::host
