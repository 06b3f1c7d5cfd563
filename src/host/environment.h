#pragma once

namespace kolu::host {

class Environment {
 public:
  virtual ~Environment() = default;
};

}  // namespace kolu::host
