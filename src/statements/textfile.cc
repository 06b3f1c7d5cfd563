#include "statements/statements.h"

namespace kolu::statements {

void ExchangeStatement(RunState&, const CountedString&) {}
void AppendStatement(RunState&, const CountedString&) {}
CountedString GetStringStatement(RunState&, const CountedString&) { return CountedString(); }

}  // namespace kolu::statements
