#pragma once

namespace kolu::host {

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
};

}  // namespace kolu::host
