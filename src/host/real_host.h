// The host services of a real run on a Linux terminal, chosen from the environment.
#pragma once

#include <memory>

#include "startup/host_services.h"

namespace kolu::host {

class RealHost {
 public:
  RealHost();
  ~RealHost();
  RealHost(const RealHost&) = delete;
  RealHost& operator=(const RealHost&) = delete;

  HostServices Services() const { return services_; }

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  HostServices services_;
};

}  // namespace kolu::host
