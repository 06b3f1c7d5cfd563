/*
 * A bare polymorphic base: derived objects can be deleted through it.
 */
#pragma once

namespace kolu::host {

class Disk {
 public:
  virtual ~Disk() = default;
};

}  // namespace kolu::host
