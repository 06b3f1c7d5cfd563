// Where the trace of a run goes: one entry per script line the statement loop runs, with what
// the line decided and did. The statement loop feeds it only when a trace was asked for.
#pragma once

#include <cstdint>
#include <string_view>

namespace kolu::host {

class TraceSink {
 public:
  virtual ~TraceSink() = default;
  /// Line `number` of the script begins to run; `text` is the line in UTF-8.
  virtual void LineBegins(uint32_t number, std::string_view text) = 0;
  /// What the line decided or did, in the order it happened (UTF-8). Between LineEnds and the
  /// next LineBegins it concerns the run outside the body (a pass, the start).
  virtual void Note(std::string_view what) = 0;
  /// The line has run.
  virtual void LineEnds() = 0;
  /// What the sink holds goes out now (before a wait for a key or a program).
  virtual void Flush() {}
};

}  // namespace kolu::host
