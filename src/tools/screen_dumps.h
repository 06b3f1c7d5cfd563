// A screen at every question: each time the program wants a key, and once at the end, the
// screen is written into a folder as a numbered pair of files, the screen text (as KOLU_SCREEN
// writes it) and the raw planes (as KOLU_VRAM writes them), with a line in the folder's index.
#pragma once

#include <cstdint>
#include <string>

#include "host/key_wait_watcher.h"

namespace kolu::tools {

class ScreenDumps : public host::KeyWaitWatcher {
 public:
  /// Dumps go into `folder`, which is made when missing; dumps of an earlier run there are
  /// removed, so that the folder shows this run only. Throws std::runtime_error with the
  /// reason when the folder cannot be used.
  explicit ScreenDumps(std::string folder);

  void KeyWanted(const console::TextScreen& screen, uint32_t line) override;
  /// The screen as the program ends.
  void Final(const console::TextScreen& screen);
  /// A line for standard error about the first dump that could not be written; empty if none.
  const std::string& Problem() const { return problem_; }
  int Count() const { return count_; }

 private:
  void Dump(const console::TextScreen& screen, const std::string& note);

  std::string folder_;
  int count_ = 0;
  std::string problem_;
};

/// The name of dump `n` without its extension: 0001, 0002, ...
std::string DumpName(int n);

}  // namespace kolu::tools
