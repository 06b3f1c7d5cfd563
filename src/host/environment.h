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

/// The environment of the programs a run starts, as the host gives it ("NAME=value", UTF-8).
/// Entries are converted from UTF-8 to Shift-JIS; an entry that has no exact Shift-JIS form is
/// given as its bytes stand.
class ProcessEnvironment : public Environment {
 public:
  explicit ProcessEnvironment(std::vector<std::string> hostEntries) : hostEntries_(std::move(hostEntries)) {}
  std::vector<std::string> Entries() const override;

 private:
  std::vector<std::string> hostEntries_;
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
