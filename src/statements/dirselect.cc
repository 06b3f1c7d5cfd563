#include "statements/statements.h"

namespace kolu::statements {

CountedString DirSelectStatement(RunState&, const CountedString&) { return CountedString(); }

}  // namespace kolu::statements
