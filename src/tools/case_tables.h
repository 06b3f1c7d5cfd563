// Tables of cases: a file NAME.cases holds many small cases, each written out as a case folder
// when the table is read. A line "== ROW" starts a row (its case is NAME/ROW); "# ..." lines
// before the first row and right after a row's "==" line are comments. Within a row, a line
// "-- FILE" starts the file FILE of the case folder (a path such as drives/A/APP/.keep makes the
// folders), and the lines up to the next "--" or "==" line are its text, each ending in a line
// end. Blank lines at the end of a file are dropped, and a screen file is filled up with blank
// rows to the 25 rows of the screen, so a row shows only the part of the screen that is not
// blank.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kolu::tools {

struct CaseTable {
  /// The rows, in the order the table holds them.
  std::vector<std::string> Rows;
  /// What is wrong with the table ("FILE:LINE: ..."), or empty.
  std::string Error;
};

/// Reads the table; writes each row (or only `onlyRow`, when given) as a case folder below `out`
/// (`out`/ROW), unless `out` is empty.
CaseTable ReadCaseTable(const std::filesystem::path& table, const std::filesystem::path& out,
                        const std::string& onlyRow = {});

}  // namespace kolu::tools
