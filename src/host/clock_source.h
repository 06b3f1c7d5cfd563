#pragma once

namespace kolu::host {

class ClockSource {
 public:
  virtual ~ClockSource() = default;
};

}  // namespace kolu::host
