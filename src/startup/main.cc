// kolu <Script file> <Text file>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/real_host.h"
#include "startup/main_sequence.h"

int main(int argc, char** argv) {
  kolu::startup::ProgramEnd end;
  {
    kolu::host::RealHost host;
    auto state = std::make_unique<kolu::RunState>(host.Services());
    end = kolu::startup::RunMainSequence(*state, std::vector<std::string>(argv + 1, argv + argc));
  }
  // The host is gone and the terminal restored: only now may the report reach the user.
  if (!end.Report.empty()) std::fprintf(stderr, "%s\n", end.Report.c_str());
  return end.ExitCode;
}
