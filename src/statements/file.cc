#include "statements/statements.h"

namespace kolu::statements {

void CopyStatement(RunState&, const CountedString&) {}
void DeleteStatement(RunState&, const CountedString&) {}
void MkdirStatement(RunState&, const CountedString&) {}
void RmdirStatement(RunState&, const CountedString&) {}
void ExecStatement(RunState&, const CountedString&) {}
void HaltStatement(RunState&) {}

}  // namespace kolu::statements
