/*
 * Holds the fixed table that tells how many arguments each statement word takes and how each one
 * is read, and looks words up in it. Forms shared by several statements are named constants, while
 * a range that belongs to one statement is written in its row. The code only describes arguments;
 * it checks none itself.
 */
#include "tools/argument_forms.h"

#include "run/messages.h"

namespace kolu::tools {
namespace {

namespace msg = run;

constexpr ArgForm kX{Arg::kNumber, 0, 80, msg::kSubjectX};
constexpr ArgForm kY{Arg::kNumber, 0, 50, msg::kSubjectY};
// Starts at 1, so BOX, whose colour may also be 0, spells out its own form instead of using this
// one.
constexpr ArgForm kColour{Arg::kNumber, 1, 7, msg::kSubjectColor};
constexpr ArgForm kText{Arg::kText};

const std::vector<StatementForm>& Forms() {
  // Built once, on the first call, and never changed after. A row may list fewer forms than its
  // maximum: SELECT takes 4 to 10 arguments but lists three, so the fourth to tenth are read as
  // kText, like the third.
  static const std::vector<StatementForm> forms = {
      {"PRINT", 4, 4, {kX, kY, kColour, {Arg::kShown}}},
      {"PUTS", 1, 2, {{Arg::kShown}, kColour}},
      {"BOX",
       5,
       5,
       {kX,
        kY,
        {Arg::kNumber, 2, 40, msg::kSubjectHeight},
        {Arg::kNumber, 2, 79, msg::kSubjectLength},
        {Arg::kNumber, 0, 7, msg::kSubjectColor}}},
      {"LOCATE", 2, 2, {kX, kY}},
      {"COLOR", 1, 1, {kColour}},
      {"CLS", -1, -1, {}},
      {"COPY", 2, 2, {kText, kText}},
      {"DELETE", 1, 1, {kText}},
      {"MKDIR", 1, 1, {kText}},
      {"RMDIR", 1, 1, {kText}},
      {"EXEC", 2, 2, {kText, kText}},
      {"HALT", -1, -1, {}},
      {"EXCHANGE", 2, 2, {kText, kText}},
      {"APPEND", 1, 1, {kText}},
      {"INC", 1, 2, {{Arg::kVariable}, {Arg::kStep}}},
      {"DEC", 1, 2, {{Arg::kVariable}, {Arg::kStep}}},
      {"PAUSE", 1, 1, {{Arg::kTicks}}},
      {"INPUT", 4, 4, {kX, kY, {Arg::kNumber, 1, 79, msg::kSubjectLength}, {Arg::kInitial}}},
      {"ENV", 1, 1, {kText}},
      {"FILESELECT",
       5,
       5,
       {kX, kY, {Arg::kNumber, 2, 40, msg::kSubjectHeight}, {Arg::kNumber, 1, 5, msg::kSubjectLength}, kText}},
      {"DIRSELECT",
       3,
       3,
       {kText, {Arg::kNumber, 0, 80, msg::kSubjectYCoordinate}, {Arg::kNumber, 0, 50, msg::kSubjectHeight}}},
      {"SELECT", 4, 10, {kX, kY, kText}},
      {"CUT",
       3,
       3,
       {kText, {Arg::kNumber, 1, 255, msg::kSubjectStartColumn}, {Arg::kNumber, 1, 255, msg::kSubjectCount}}},
      {"GETSTRING", 1, 1, {kText}},
      {"LENGTH", 1, 1, {kText}},
      {"GETDOSLINE", -1, -1, {}},
  };
  return forms;
}

}  // namespace

// The match is exact, case included, so "print" gives null. The pointer leads into the static
// table: it stays valid between calls, and the caller must not free it.
const StatementForm* FormOf(std::string_view word) {
  for (const StatementForm& form : Forms()) {
    if (form.Word == word) return &form;
  }
  return nullptr;
}

}  // namespace kolu::tools
