// The content of a file the dry run wrote: small files in memory, the rest in fixed chunks of
// one unlinked scratch file shared by the overlay, so that a dry run copying gigabytes holds a
// few MB. The scratch file has no name: it goes with the process, however that ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kolu::tools {

/// The scratch file and the memory budget of one overlay.
class ContentStore {
 public:
  explicit ContentStore(std::string folder) : folder_(std::move(folder)) {}
  ~ContentStore();
  ContentStore(const ContentStore&) = delete;
  ContentStore& operator=(const ContentStore&) = delete;

  static constexpr size_t kChunk = 64 << 10;
  /// Bytes of content kept in memory in all, before new content goes to the scratch file.
  static constexpr size_t kMemoryBudget = 8 << 20;

 private:
  friend class OverlayContent;
  int Take(uint32_t& chunk);
  void Give(uint32_t chunk);
  int ReadChunk(uint32_t chunk, size_t within, char* buffer, size_t size) const;
  int WriteChunk(uint32_t chunk, size_t within, const char* buffer, size_t size);

  std::string folder_;
  int fd_ = -1;
  uint32_t next_ = 0;
  std::vector<uint32_t> free_;
  size_t inMemory_ = 0;
};

class OverlayContent {
 public:
  explicit OverlayContent(std::shared_ptr<ContentStore> store) : store_(std::move(store)) {}
  ~OverlayContent();
  OverlayContent(const OverlayContent&) = delete;
  OverlayContent& operator=(const OverlayContent&) = delete;

  size_t size() const { return size_; }
  /// Copies up to `size` bytes from `offset` on; the count, or -errno.
  int64_t Read(size_t offset, char* buffer, size_t size) const;
  /// Writes at `offset`, filling any gap before it with zeros; an errno value (ENOSPC when the
  /// scratch file's disk is full).
  int Write(size_t offset, const char* buffer, size_t size);
  int Resize(size_t size);
  /// The whole content (the text file's, for the plan).
  std::string Text() const;

 private:
  int Spill();
  std::shared_ptr<ContentStore> store_;
  size_t size_ = 0;
  bool chunked_ = false;
  std::string memory_;
  std::vector<uint32_t> chunks_;
};

}  // namespace kolu::tools
