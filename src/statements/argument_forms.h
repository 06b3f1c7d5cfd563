// How each statement reads its arguments: how many it takes and, for each, whether it is a
// number (with the range the statement checks and the subject of its range error) or a text,
// read by which of the statements' rules. The handlers take and check their arguments by these
// forms, and the script checker reads the same forms, so that a statement means one thing to
// both.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "run/messages.h"
#include "run/run_state.h"

namespace kolu::statements {

/// How a statement reads one argument.
enum class Arg {
  kNumber,    // a number, a WORD variable or a numeric expression; anything else stops the run
  kText,      // a STRING variable, a string expression or a literal; anything else is empty text
  kShown,     // PRINT and PUTS: also a WORD or INT variable; anything else stops the run
  kInitial,   // INPUT's initial text: no WORD or INT variable, no bare word
  kTicks,     // PAUSE: a number or a WORD variable; anything else counts as 0
  kVariable,  // INC and DEC: a WORD or INT variable
  kStep,      // INC and DEC: a number by the number rule
};

struct ArgForm {
  Arg Kind;
  uint16_t Low = 0, High = 65535;
  std::string_view Subject = {};  // the subject of the range error
};

/// A statement's argument list: between `Min` and `Max` arguments (-1: the rest of the line is
/// not read); past the forms listed, the last form repeats (SELECT's items).
struct StatementForm {
  std::string_view Word;
  int Min, Max;
  std::span<const ArgForm> Args;
};

namespace forms {

inline constexpr ArgForm kX{Arg::kNumber, 0, 80, run::kSubjectX};
inline constexpr ArgForm kY{Arg::kNumber, 0, 50, run::kSubjectY};
inline constexpr ArgForm kColour{Arg::kNumber, 1, 7, run::kSubjectColor};
inline constexpr ArgForm kText{Arg::kText};
inline constexpr ArgForm kTwoTexts[] = {kText, kText};

inline constexpr ArgForm kPrintArgs[] = {kX, kY, kColour, {Arg::kShown}};
inline constexpr StatementForm kPrint{"PRINT", 4, 4, kPrintArgs};
inline constexpr ArgForm kPutsArgs[] = {{Arg::kShown}, kColour};
inline constexpr StatementForm kPuts{"PUTS", 1, 2, kPutsArgs};
inline constexpr ArgForm kBoxArgs[] = {kX,
                                       kY,
                                       {Arg::kNumber, 2, 40, run::kSubjectHeight},
                                       {Arg::kNumber, 2, 79, run::kSubjectLength},
                                       {Arg::kNumber, 0, 7, run::kSubjectColor}};
inline constexpr StatementForm kBox{"BOX", 5, 5, kBoxArgs};
inline constexpr ArgForm kLocateArgs[] = {kX, kY};
inline constexpr StatementForm kLocate{"LOCATE", 2, 2, kLocateArgs};
inline constexpr StatementForm kColor{"COLOR", 1, 1, {&kColour, 1}};
inline constexpr StatementForm kCls{"CLS", -1, -1, {}};
inline constexpr StatementForm kCopy{"COPY", 2, 2, kTwoTexts};
inline constexpr StatementForm kDelete{"DELETE", 1, 1, {&kText, 1}};
inline constexpr StatementForm kMkdir{"MKDIR", 1, 1, {&kText, 1}};
inline constexpr StatementForm kRmdir{"RMDIR", 1, 1, {&kText, 1}};
inline constexpr StatementForm kExec{"EXEC", 2, 2, kTwoTexts};
inline constexpr StatementForm kHalt{"HALT", -1, -1, {}};
inline constexpr StatementForm kExchange{"EXCHANGE", 2, 2, kTwoTexts};
inline constexpr StatementForm kAppend{"APPEND", 1, 1, {&kText, 1}};
inline constexpr ArgForm kStepArgs[] = {{Arg::kVariable}, {Arg::kStep}};
inline constexpr StatementForm kInc{"INC", 1, 2, kStepArgs};
inline constexpr StatementForm kDec{"DEC", 1, 2, kStepArgs};
inline constexpr ArgForm kTicks{Arg::kTicks};
inline constexpr StatementForm kPause{"PAUSE", 1, 1, {&kTicks, 1}};
inline constexpr ArgForm kInputArgs[] = {kX, kY, {Arg::kNumber, 1, 79, run::kSubjectLength}, {Arg::kInitial}};
inline constexpr StatementForm kInput{"INPUT", 4, 4, kInputArgs};
inline constexpr StatementForm kEnv{"ENV", 1, 1, {&kText, 1}};
inline constexpr ArgForm kFileSelectArgs[] = {
    kX, kY, {Arg::kNumber, 2, 40, run::kSubjectHeight}, {Arg::kNumber, 1, 5, run::kSubjectLength}, kText};
inline constexpr StatementForm kFileSelect{"FILESELECT", 5, 5, kFileSelectArgs};
inline constexpr ArgForm kDirSelectArgs[] = {
    kText, {Arg::kNumber, 0, 80, run::kSubjectYCoordinate}, {Arg::kNumber, 0, 50, run::kSubjectHeight}};
inline constexpr StatementForm kDirSelect{"DIRSELECT", 3, 3, kDirSelectArgs};
inline constexpr ArgForm kSelectArgs[] = {kX, kY, kText};
inline constexpr StatementForm kSelect{"SELECT", 4, 10, kSelectArgs};
inline constexpr ArgForm kCutArgs[] = {
    kText, {Arg::kNumber, 1, 255, run::kSubjectStartColumn}, {Arg::kNumber, 1, 255, run::kSubjectCount}};
inline constexpr StatementForm kCut{"CUT", 3, 3, kCutArgs};
inline constexpr StatementForm kGetString{"GETSTRING", 1, 1, {&kText, 1}};
inline constexpr StatementForm kLength{"LENGTH", 1, 1, {&kText, 1}};
inline constexpr StatementForm kGetDosLine{"GETDOSLINE", -1, -1, {}};

}  // namespace forms

/// The form of a statement or value statement of the keyword index; null for another word.
const StatementForm* FormOf(std::string_view word);

/// Splits the argument list in the line's parentheses into `ArgSlots` as `form` says: a count
/// outside Min to Max is a syntax error. The count.
int TakeArguments(RunState& state, const CountedString& line, const StatementForm& form);

/// A number argument outside the range of its form ends the program with the range error.
void CheckRange(RunState& state, uint16_t value, const ArgForm& form);

}  // namespace kolu::statements
