#include "tools/case_runner.h"

namespace kolu::tools {

int TestMode(const std::vector<std::string>&) { return 2; }

}  // namespace kolu::tools
