// What a run passed over without a word on the screen (a program EXEC could not run, an
// archive member it could not extract), kept for the report after the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kolu::commands {

struct PassedOver {
  uint32_t Line = 0;        ///< the script line of the statement
  std::string What;         ///< what could not be done, in UTF-8
  std::string CommandLine;  ///< the command as EXEC was given it, in UTF-8
};

class PassedOverList {
 public:
  void Note(PassedOver event) { events_.push_back(std::move(event)); }
  const std::vector<PassedOver>& Events() const { return events_; }

 private:
  std::vector<PassedOver> events_;
};

}  // namespace kolu::commands
