/*
 * Reads a table line by line and writes each file of a row once the next marker, or the end of the
 * table, shows that its text is complete. One OpenFile carries the current row, file name and
 * gathered lines from line to line; Finish empties the name and lines but leaves the row standing.
 * Rows are collected whether or not they are written, so a caller can list a table without
 * touching the disk.
 */
#include "tools/case_tables.h"

#include <fstream>

namespace kolu::tools {
namespace {

namespace fs = std::filesystem;

constexpr size_t kScreenRows = 25;

struct OpenFile {
  std::string Row;
  std::string Name;
  std::vector<std::string> Lines;
};

bool Wanted(const std::string& row, const fs::path& out, const std::string& only) {
  return !out.empty() && (only.empty() || row == only);
}

// The lines are dropped even when nothing is written, or a skipped file's text would run on into
// the next file.
void Finish(OpenFile& file, const fs::path& out, const std::string& only) {
  if (file.Name.empty() || !Wanted(file.Row, out, only)) {
    file.Name.clear();
    file.Lines.clear();
    return;
  }
  while (!file.Lines.empty() && file.Lines.back().empty()) file.Lines.pop_back();
  // Only the last part of the name counts; 3 lines left after the trimming gain 22 blank ones.
  if (fs::path(file.Name).filename() == "screen")
    while (file.Lines.size() < kScreenRows) file.Lines.emplace_back();
  const fs::path path = out / file.Row / file.Name;
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream to(path, std::ios::binary);
  for (const std::string& line : file.Lines) to << line << '\n';
  file.Name.clear();
  file.Lines.clear();
}

}  // namespace

CaseTable ReadCaseTable(const fs::path& table, const fs::path& out, const std::string& onlyRow) {
  CaseTable result;
  std::ifstream in(table, std::ios::binary);
  if (!in) {
    result.Error = table.string() + ": cannot be read";
    return result;
  }
  OpenFile file;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.rfind("== ", 0) == 0) {
      Finish(file, out, onlyRow);
      file.Row = line.substr(3);
      result.Rows.push_back(file.Row);
      // Made here so that a row without files still has its folder.
      if (Wanted(file.Row, out, onlyRow)) {
        std::error_code ec;
        fs::create_directories(out / file.Row, ec);
      }
    } else if (line.rfind("-- ", 0) == 0 && !file.Row.empty()) {
      Finish(file, out, onlyRow);
      file.Name = line.substr(3);
    } else if (!file.Name.empty()) {
      file.Lines.push_back(line);
    } else if (!line.empty() && line[0] != '#') {
      // Files finished before this line stay written, and the rows read so far stay in the result.
      result.Error = table.string() + ":" + std::to_string(number) + ": a line outside any file of a row: " + line;
      return result;
    }
  }
  Finish(file, out, onlyRow);
  return result;
}

}  // namespace kolu::tools
