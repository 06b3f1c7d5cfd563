#include "statements/statements.h"

namespace kolu::statements {

CountedString InputStatement(RunState&, const CountedString&) { return CountedString(); }
CountedString SelectStatement(RunState&, const CountedString&) { return CountedString(); }

}  // namespace kolu::statements
