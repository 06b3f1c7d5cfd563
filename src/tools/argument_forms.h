// How each statement reads its arguments, as the script checker sees them: how many it takes
// and, for each, whether it is a number (with the range the statement checks and the subject of
// its range error) or a text, read by which of the statements' rules.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kolu::tools {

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
  std::vector<ArgForm> Args;
};

/// The form of a statement or value statement of the keyword index; null for another word.
const StatementForm* FormOf(std::string_view word);

}  // namespace kolu::tools
