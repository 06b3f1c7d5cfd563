// The bytes the renderer sends for a change of one row of a full screen, against the bytes of
// a full repaint of that screen (target at most 0.1). The screen is filled by screen statements
// as a script would: 25 rows of text in the seven colours, a frame and Japanese text; then one
// PRINT rewrites a whole row in another colour.
#include <cstdio>
#include <string>

#include "host/terminal/cell_renderer.h"
#include "run/run_state.h"
#include "statements/statements.h"
#include "test/test_support.h"

namespace {

void Run(kolu::RunState& state, void (*statement)(kolu::RunState&, const kolu::CountedString&),
         const std::string& line) {
  statement(state, kolu::CountedString(line));
}

}  // namespace

int main() {
  using namespace kolu::statements;
  const auto run = kolu::test::NewRunState();
  kolu::RunState& state = *run;
  // A statement's argument holds at most 80 bytes, so each row takes two PRINTs of 40.
  for (int row = 0; row < 25; ++row) {
    const std::string text(40, static_cast<char>('A' + row));
    for (int x : {0, 40})
      Run(state, PrintStatement,
          "PRINT(" + std::to_string(x) + "," + std::to_string(row) + "," + std::to_string(1 + row % 7) + ",'" + text +
              "')");
  }
  Run(state, BoxStatement, "BOX(10,4,8,50,5)");
  // "インストールを開始します" in Shift-JIS
  Run(state, PrintStatement,
      "PRINT(12,6,7,'\x83\x43\x83\x93\x83\x58\x83\x67\x81\x5b\x83\x8b\x82\xf0\x8a\x4a\x8e\x6e\x82\xb5\x82\xdc\x82\xb7')");

  kolu::host::CellRenderer renderer(kolu::host::TerminalCaps::AnsiCaps());
  renderer.Update(state.Screen);
  renderer.Invalidate(false);
  const double full = static_cast<double>(renderer.Update(state.Screen).size());

  for (int x : {0, 40})
    Run(state, PrintStatement, "PRINT(" + std::to_string(x) + ",20,2,'" + std::string(40, 'z') + "')");
  const double oneRow = static_cast<double>(renderer.Update(state.Screen).size());

  const double ratio = oneRow / full;
  std::printf("screen_update %.3f (target <= 0.1)\n", ratio);
  return ratio <= 0.1 ? 0 : 1;
}
