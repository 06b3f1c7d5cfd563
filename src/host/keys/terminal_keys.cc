#include "host/keys/terminal_keys.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "host/keys/key_decoder.h"

namespace kolu::host {

void TerminalKeySource::ReadAvailable() {
  if (fd_ < 0) ended_ = true;  // no input at all
  while (!ended_) {
    pollfd pfd{fd_, POLLIN, 0};
    int rc = poll(&pfd, 1, 0);
    if (rc < 0) {
      if (errno == EINTR) continue;
      ended_ = true;
      break;
    }
    if (rc == 0) break;
    if ((pfd.revents & POLLIN) == 0) {
      ended_ = true;  // hung up or closed without data
      break;
    }
    char buffer[256];
    ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      bytes_.append(buffer, static_cast<size_t>(n));
      if (static_cast<size_t>(n) < sizeof buffer) break;
    } else if (n == 0) {
      ended_ = true;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      break;
    } else if (errno != EINTR) {
      ended_ = true;
    }
  }
}

void TerminalKeySource::Decode() {
  while (!bytes_.empty()) {
    // The start of a sequence that has waited its time, or that no byte can complete any more,
    // is decoded as it stands: a lone ESC is the ESC key.
    uint64_t now = clock_.NowMicros();
    bool final = ended_ || (pendingSince_ && now - *pendingSince_ >= kEscapeTimeoutMicros);
    DecodedKey key = DecodeTerminalKey(bytes_, final);
    if (key.Status == DecodeStatus::kNeedMore) {
      if (!pendingSince_) pendingSince_ = now;
      return;
    }
    bytes_.erase(0, key.Consumed);
    pendingSince_.reset();
    if (key.Status == DecodeStatus::kPress) ready_.push_back(std::move(key.Press));
  }
}

std::optional<KeyPress> TerminalKeySource::TakeKey() {
  ReadAvailable();
  Decode();
  if (ready_.empty()) return std::nullopt;
  KeyPress press = std::move(ready_.front());
  ready_.pop_front();
  return press;
}

KeyWait TerminalKeySource::WaitForKey(uint64_t deadline) {
  for (;;) {
    ReadAvailable();
    Decode();
    if (!ready_.empty()) return KeyWait::kKeyArrived;
    if (ended_) {
      if (deadline == kNoDeadline) return KeyWait::kNoMoreKeys;
      clock_.SleepUntil(deadline);
      return KeyWait::kDeadline;
    }
    uint64_t now = clock_.NowMicros();
    if (now >= deadline) return KeyWait::kDeadline;
    uint64_t wake = deadline;
    if (pendingSince_) wake = std::min(wake, *pendingSince_ + kEscapeTimeoutMicros);
    timespec timeout{};
    timespec* limit = nullptr;
    if (wake != kNoDeadline) {
      uint64_t left = wake > now ? wake - now : 0;
      timeout.tv_sec = static_cast<time_t>(left / 1000000u);
      timeout.tv_nsec = static_cast<long>(left % 1000000u) * 1000;
      limit = &timeout;
    }
    pollfd pfd{fd_, POLLIN, 0};
    if (ppoll(&pfd, 1, limit, nullptr) < 0 && errno == EINTR) return KeyWait::kInterrupted;
  }
}

void TerminalKeySource::DiscardTypedAhead() {
  ReadAvailable();
  Decode();
  ready_.clear();
  // A sequence still arriving is the key being pressed now, not one typed ahead: it stays.
}

}  // namespace kolu::host
