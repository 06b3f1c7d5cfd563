// --cast FILE: the run's screen as an asciicast v2 file, which `asciinema play` replays: a
// header line (width 80, height 25), then one `[seconds, "o", text]` line for each update of
// the terminal, the text what an 80x25 ANSI terminal is sent to show the screen. The cast is
// drawn from the screen itself, so it is the same whether standard output is a terminal (of
// any size) or not; its times are the run's clock (a key script's virtual clock included).
#pragma once

#include <cstdio>
#include <string>

#include "host/clock_source.h"
#include "host/key_wait_watcher.h"
#include "host/renderer.h"
#include "host/terminal/cell_renderer.h"

namespace kolu::tools {

/// A JSON string of UTF-8 text, quotes included: `"`, `\` and control characters escaped.
std::string JsonString(std::string_view text);

/// The cast is also told of every key wait, so that a run whose keys come from a key script,
/// which the terminal is not shown at each question, still has a frame for each; it passes
/// the news on to the watcher that was there before it.
class CastFile final : public host::Renderer, public host::KeyWaitWatcher {
 public:
  /// Makes (or empties) the file and writes its header; throws std::runtime_error with the
  /// reason when it cannot.
  explicit CastFile(const std::string& path);
  ~CastFile() override;
  CastFile(const CastFile&) = delete;
  CastFile& operator=(const CastFile&) = delete;

  /// The run's renderer of the terminal, which each update is passed on to (nullptr without a
  /// terminal), and its clock, which times the events from now on (nullptr: the real clock).
  void Attach(host::Renderer* shown, host::ClockSource* clock);
  void Present(const console::TextScreen& screen) override;
  /// The watcher of the key waits that the cast passes them on to (nullptr: none).
  void WatchAfter(host::KeyWaitWatcher* next) { next_ = next; }
  void KeyWanted(const console::TextScreen& screen, uint32_t line) override;
  /// The last event: the terminal left in its normal mode, as at the end of a run; then closes.
  void Finish();
  /// The line for standard error when the file could not be written in full; empty when it could.
  const std::string& Problem() const { return problem_; }

 private:
  void Event(const std::string& bytes);

  std::string path_;
  std::FILE* file_ = nullptr;
  host::Renderer* shown_ = nullptr;
  host::KeyWaitWatcher* next_ = nullptr;
  host::ClockSource* clock_ = &ownClock_;
  host::RealClock ownClock_;
  uint64_t start_ = 0;
  host::CellRenderer cells_;
  std::string problem_;
};

}  // namespace kolu::tools
