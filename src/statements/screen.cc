#include "statements/statements.h"

namespace kolu::statements {

void PrintStatement(RunState&, const CountedString&) {}
void BoxStatement(RunState&, const CountedString&) {}
void ClsStatement(RunState&) {}
void LocateStatement(RunState&, const CountedString&) {}
void PutsStatement(RunState&, const CountedString&) {}
void ColorStatement(RunState&, const CountedString&) {}

}  // namespace kolu::statements
