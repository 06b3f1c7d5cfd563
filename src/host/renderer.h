#pragma once

namespace kolu::host {

class Renderer {
 public:
  virtual ~Renderer() = default;
};

}  // namespace kolu::host
