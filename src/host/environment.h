// The program's environment block: its entries "NAME=value" in order, in Shift-JIS.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kolu::host {

class Environment {
 public:
  virtual ~Environment() = default;
  /// The entries of the block, in order.
  virtual std::vector<std::string> Entries() const = 0;
};

/// The environment of the process. Entries are converted from UTF-8 to Shift-JIS; an entry
/// that has no exact Shift-JIS form is given as its bytes stand.
class ProcessEnvironment : public Environment {
 public:
  std::vector<std::string> Entries() const override;
};

/// A fixed block, for tests.
class FixedEnvironment : public Environment {
 public:
  explicit FixedEnvironment(std::vector<std::string> entries) : entries_(std::move(entries)) {}
  std::vector<std::string> Entries() const override { return entries_; }

 private:
  std::vector<std::string> entries_;
};

}  // namespace kolu::host
