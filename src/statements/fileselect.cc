// FILESELECT: the user picks a file in the file browser.
#include <array>
#include <string_view>

#include "console/file_browser.h"
#include "console/keyboard.h"
#include "language/arguments.h"
#include "language/evaluators.h"
#include "language/scanners.h"
#include "language/tables.h"
#include "language/text_helpers.h"
#include "run/messages.h"
#include "run/reporters.h"
#include "statements/argument_forms.h"
#include "statements/statements.h"

namespace kolu::statements {

using namespace language;

// S = FILESELECT(x, y, height, length, path): the browser on directory `path` with `height`
// rows and `length` columns of names; the chosen file's full path, or empty text on ESC.
CountedString FileSelectStatement(RunState& state, const CountedString& rightPart) {
  TakeArguments(state, rightPart, forms::kFileSelect);
  // The slots are copied first: evaluating one argument must not disturb the text of the next.
  std::array<CountedString, 5> args;
  for (int i = 0; i < 5; ++i) args[i] = state.ArgSlots[i + 1];
  std::array<uint16_t, 4> numbers{};
  for (int i = 0; i < 4; ++i) numbers[i] = EvalNumber(state, args[i]);
  const auto [x, y, height, length] = numbers;
  CheckRange(state, x, forms::kFileSelect.Args[0]);
  CheckRange(state, y, forms::kFileSelect.Args[1]);
  CheckRange(state, height, forms::kFileSelect.Args[2]);
  CheckRange(state, length, forms::kFileSelect.Args[3]);

  const CountedString path = ConcatenationFirstText(state, args[4]);
  // A browser on a drive without a folder shows nothing; the run report names the drive.
  run::NoteUnmappedDrive(state, path.View());

  console::EditKeysInstalled editKeys(state);
  return console::BrowseFiles(state, x, y, height, length, path, 1);
}

}  // namespace kolu::statements
