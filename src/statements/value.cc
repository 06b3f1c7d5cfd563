#include "statements/statements.h"

namespace kolu::statements {

void IncStatement(RunState&, const CountedString&) {}
void DecStatement(RunState&, const CountedString&) {}
void PauseStatement(RunState&, const CountedString&) {}
CountedString EnvStatement(RunState&, const CountedString&) { return CountedString(); }
CountedString CutStatement(RunState&, const CountedString&) { return CountedString(); }
uint16_t LengthStatement(RunState&, const CountedString&) { return 0; }
uint16_t GetDosLineStatement(RunState&) { return 0; }

}  // namespace kolu::statements
