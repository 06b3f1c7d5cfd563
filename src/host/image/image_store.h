// The bytes of one image file as a run sees them: the file as it was, with every change of the
// run kept in memory as a journal of blocks until the run puts them in place. Putting them in
// place writes a whole new file beside the image (its bytes, then the changed blocks), puts it
// on the disk and renames it over the image, so that at every instant the image file holds
// either what it held before the run or what the run left.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kolu::host::image {

class ImageStore {
 public:
  /// Opens the image for reading; nullptr and `error` (one line) when it cannot be read.
  /// `tidy`: the new files a run that was stopped left beside the image are removed (a dry run,
  /// which changes nothing, leaves them).
  static std::unique_ptr<ImageStore> Open(const std::string& path, std::string& error, bool tidy = true);
  /// Whether `path` names this image's file (through any link, hard links included).
  bool IsFile(const std::string& path) const;
  ~ImageStore();
  ImageStore(const ImageStore&) = delete;
  ImageStore& operator=(const ImageStore&) = delete;

  const std::string& Path() const { return path_; }
  uint64_t Size() const { return size_; }
  /// The host lets the run only read the file (its write bit is clear, or its folder cannot
  /// take the new file): changes are refused before they are made.
  bool HostReadOnly() const { return hostReadOnly_; }

  /// Reads bytes of the image as the run left them; an errno value on failure.
  int Read(uint64_t offset, char* buffer, size_t size) const;
  /// Changes bytes inside the image (never past its end); an errno value on failure.
  int Write(uint64_t offset, const char* buffer, size_t size);
  bool Changed() const { return !blocks_.empty(); }

  /// Puts the run's changes in place (nothing to do when there are none); an errno value and
  /// the image as it was when that fails.
  int Commit();

 private:
  static constexpr uint64_t kBlock = 4096;
  ImageStore(std::string path, int fd, uint64_t size) : path_(std::move(path)), fd_(fd), size_(size) {}
  int ReadOriginal(uint64_t offset, char* buffer, size_t size) const;
  std::vector<char>& Block(uint64_t index, bool whole, int& error);

  std::string path_;
  int fd_;
  uint64_t size_;
  bool hostReadOnly_ = false;
  std::unordered_map<uint64_t, std::vector<char>> blocks_;
};

}  // namespace kolu::host::image
