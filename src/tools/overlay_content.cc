/*
 * Keeps written bytes in a string while they are few and moves them to numbered chunks of a shared
 * scratch file once they outgrow one chunk or the common memory budget. Write and Resize decide on
 * that move and Spill carries it out, once per content: nothing goes back to memory. From then on
 * an offset divided by the chunk size picks an entry of chunks_, and the remainder is the place
 * inside it. The store hands out chunk numbers, takes them back and counts the memory held by all
 * its contents.
 */
#include "tools/overlay_content.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kolu::tools {

// Closing the descriptor frees the disk space, as the file has no name by then. Contents share
// ownership of the store, so none of them can outlive it.
ContentStore::~ContentStore() {
  if (fd_ >= 0) ::close(fd_);
}

// The file is opened at the first call, so a run whose contents all stay in memory creates none.
int ContentStore::Take(uint32_t& chunk) {
  if (fd_ < 0) {
    fd_ = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      // Not every file system supports O_TMPFILE; there a named file is made and unlinked at once,
      // which leaves only the descriptor.
      std::string name = folder_ + "/.kolu-dry-run-XXXXXX";
      fd_ = ::mkostemp(name.data(), O_CLOEXEC);
      if (fd_ < 0) return errno;
      ::unlink(name.c_str());
    }
  }
  if (!free_.empty()) {
    chunk = free_.back();
    free_.pop_back();
    return 0;
  }
  if (next_ == UINT32_MAX) return ENOSPC;
  chunk = next_++;
  return 0;
}

void ContentStore::Give(uint32_t chunk) {
  // The disk space goes back at once, and the chunk's number is used again: it reads as zeros,
  // as a new chunk does. Where the file system cannot punch holes the chunk is not used again.
  if (::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(chunk) * kChunk, kChunk) == 0)
    free_.push_back(chunk);
}

// Returns a positive errno value, which Read turns negative. The loop carries on after short reads
// and interrupted calls.
int ContentStore::ReadChunk(uint32_t chunk, size_t within, char* buffer, size_t size) const {
  off_t at = static_cast<off_t>(chunk) * kChunk + static_cast<off_t>(within);
  while (size > 0) {
    ssize_t n = ::pread(fd_, buffer, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // Past what was written: a hole, zeros.
    if (n == 0) {
      std::memset(buffer, 0, size);
      return 0;
    }
    buffer += n;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

int ContentStore::WriteChunk(uint32_t chunk, size_t within, const char* buffer, size_t size) {
  off_t at = static_cast<off_t>(chunk) * kChunk + static_cast<off_t>(within);
  while (size > 0) {
    ssize_t n = ::pwrite(fd_, buffer, size, at);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as a full disk; otherwise the loop would never end.
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    buffer += n;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

// One of the two steps does nothing: memory_ is empty once the content is chunked, and chunks_ is
// empty before.
OverlayContent::~OverlayContent() {
  store_->inMemory_ -= memory_.size();
  for (uint32_t chunk : chunks_) store_->Give(chunk);
}

int64_t OverlayContent::Read(size_t offset, char* buffer, size_t size) const {
  if (offset >= size_) return 0;
  size = std::min(size, size_ - offset);
  if (!chunked_) {
    std::memcpy(buffer, memory_.data() + offset, size);
    return static_cast<int64_t>(size);
  }
  // Each round stops at a chunk's end: 20 bytes from offset 65530 are 6 from chunk 0 and then 14
  // from the start of chunk 1.
  for (size_t done = 0; done < size;) {
    const size_t at = offset + done, within = at % ContentStore::kChunk;
    const size_t part = std::min(size - done, ContentStore::kChunk - within);
    if (int err = store_->ReadChunk(chunks_[at / ContentStore::kChunk], within, buffer + done, part)) return -err;
    done += part;
  }
  return static_cast<int64_t>(size);
}

// From memory into chunks of the scratch file.
int OverlayContent::Spill() {
  std::string held = std::move(memory_);
  store_->inMemory_ -= held.size();
  memory_.clear();
  memory_.shrink_to_fit();
  // Must be set before the Write below, which would otherwise take the memory path again. With
  // size_ at 0, that Write takes the chunks through Resize.
  chunked_ = true;
  const size_t size = size_;
  size_ = 0;
  if (int err = Write(0, held.data(), held.size())) return err;
  return Resize(size);
}

int OverlayContent::Write(size_t offset, const char* buffer, size_t size) {
  const size_t end = offset + size;
  // The sum wrapped around, so the range cannot be addressed.
  if (end < offset) return EFBIG;
  if (!chunked_) {
    const size_t grow = end > memory_.size() ? end - memory_.size() : 0;
    // Only the growth counts against the budget, so overwriting bytes already held costs nothing.
    // The 8 MiB hold 128 contents of a full 64 KiB chunk.
    if (end <= ContentStore::kChunk && store_->inMemory_ + grow <= ContentStore::kMemoryBudget) {
      if (grow > 0) memory_.resize(end, '\0');
      store_->inMemory_ += grow;
      std::memcpy(memory_.data() + offset, buffer, size);
      size_ = std::max(size_, end);
      return 0;
    }
    if (int err = Spill()) return err;
  }
  // The chunks must exist before the loop below looks them up; a gap before offset reads as zeros
  // because new chunks do.
  if (end > size_)
    if (int err = Resize(end)) return err;
  for (size_t done = 0; done < size;) {
    const size_t at = offset + done, within = at % ContentStore::kChunk;
    const size_t part = std::min(size - done, ContentStore::kChunk - within);
    if (int err = store_->WriteChunk(chunks_[at / ContentStore::kChunk], within, buffer + done, part)) return err;
    done += part;
  }
  return 0;
}

int OverlayContent::Resize(size_t size) {
  if (!chunked_) {
    if (size > memory_.size() &&
        (size > ContentStore::kChunk || store_->inMemory_ + (size - memory_.size()) > ContentStore::kMemoryBudget)) {
      // Spill sets chunked_, so the second call goes on to the chunk path and does not come back
      // here.
      if (int err = Spill()) return err;
      return Resize(size);
    }
    store_->inMemory_ = store_->inMemory_ - memory_.size() + size;
    memory_.resize(size, '\0');
    size_ = size;
    return 0;
  }
  // Rounded up: 70000 bytes need 2 chunks, 131072 also 2, and 0 bytes none.
  const size_t wanted = (size + ContentStore::kChunk - 1) / ContentStore::kChunk;
  // Bytes past the new end inside the last chunk read as zeros when the content grows again.
  if (size < size_ && size % ContentStore::kChunk != 0 && wanted > 0) {
    const size_t within = size % ContentStore::kChunk;
    std::vector<char> zeros(ContentStore::kChunk - within, 0);
    if (int err = store_->WriteChunk(chunks_[wanted - 1], within, zeros.data(), zeros.size())) return err;
  }
  while (chunks_.size() > wanted) {
    store_->Give(chunks_.back());
    chunks_.pop_back();
  }
  while (chunks_.size() < wanted) {
    uint32_t chunk = 0;
    // On failure size_ keeps its old value, and the chunks taken so far stay in chunks_, from
    // where a later Resize or the destructor gives them back.
    if (int err = store_->Take(chunk)) return err;
    chunks_.push_back(chunk);
  }
  size_ = size;
  return 0;
}

std::string OverlayContent::Text() const {
  std::string text(size_, '\0');
  const int64_t got = Read(0, text.data(), size_);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

}  // namespace kolu::tools
