/*
 * Looks up a statement's argument form by its word and applies its limits: the count when the line
 * is split, the range later, on each evaluated number.
 */
#include "statements/argument_forms.h"

#include "language/arguments.h"
#include "run/reporters.h"

namespace kolu::statements {
namespace {

using namespace forms;

// A form left out here stays usable by its handler through `forms`, but FormOf returns null for
// its word.
constexpr const StatementForm* kForms[] = {
    &kPrint, &kPuts,       &kBox,       &kLocate,   &kColor,  &kCls,       &kCopy,   &kDelete,     &kMkdir,
    &kRmdir, &kExec,       &kHalt,      &kExchange, &kAppend, &kInc,       &kDec,    &kPause,      &kInput,
    &kEnv,   &kFileSelect, &kDirSelect, &kSelect,   &kCut,    &kGetString, &kLength, &kGetDosLine,
};

}  // namespace

const StatementForm* FormOf(std::string_view word) {
  for (const StatementForm* form : kForms) {
    // The match is exact, so "print" does not find PRINT.
    if (form->Word == word) return form;
  }
  return nullptr;
}

int TakeArguments(RunState& state, const CountedString& line, const StatementForm& form) {
  return language::TakeArguments(state, line, form.Min, form.Max);
}

void CheckRange(RunState& state, uint16_t value, const ArgForm& form) {
  // Both bounds are allowed: for DIRSELECT's row, 80 passes and 81 is an error.
  if (value < form.Low || value > form.High) run::RangeError(state, form.Subject);
}

}  // namespace kolu::statements
