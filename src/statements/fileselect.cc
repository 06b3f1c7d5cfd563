#include "statements/statements.h"

namespace kolu::statements {

CountedString FileSelectStatement(RunState&, const CountedString&) { return CountedString(); }

}  // namespace kolu::statements
