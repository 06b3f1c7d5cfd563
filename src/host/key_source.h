#pragma once

namespace kolu::host {

class KeySource {
 public:
  virtual ~KeySource() = default;
};

}  // namespace kolu::host
