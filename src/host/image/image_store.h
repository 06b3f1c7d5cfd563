// The bytes of one image file as a run sees them: the file as it was, with every change of the
// run kept aside in blocks until the run puts them in place (the first few MB of changed
// blocks in memory, the rest in an unlinked scratch file).
//
// Putting them in place keeps the promise that after a kill or a power loss at any instant the
// image holds what it held before the run or what the run left:
// - a hard-disk image gets a rollback journal: the original bytes of every block about to
//   change go into `.NAME.kolu-journal` beside the image (with the image's identity, its size
//   and a checksum), the journal is flushed, the blocks are written in place, the image is
//   flushed and the journal removed. Every opening of the image that finds a journal first
//   writes its bytes back (the image as before that run) and removes it.
// - an image of a floppy's size is written whole beside the image, flushed and renamed over
//   it, so that any reader, one that knows no journal included, sees old or new.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kolu::host::image {

/// What tells one file from another, and one state of it from the next.
struct FileIdentity {
  uint64_t Device = 0, Inode = 0, Size = 0;
  int64_t ChangeSeconds = 0, ChangeNanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

class ImageStore {
 public:
  /// Images up to this size are put in place by copy and rename, bigger ones through the journal.
  static constexpr uint64_t kWholeCopyLimit = 3 << 20;
  /// Commit's answer when another program wrote the image since the run opened it (or last put
  /// its changes in place): the run's changes are dropped and the image left as the other left it.
  static constexpr int kWrittenElsewhere = -75;

  /// Opens the image for reading; nullptr and `error` (one line) when it cannot be read. A
  /// journal found beside the image is rolled back first (see Notice), whoever opens it.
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
  /// One line saying what opening did to the image (a journal rolled back or removed), for the
  /// opener to show on standard error; empty when it found none.
  const std::string& Notice() const { return notice_; }

  /// Reads bytes of the image as the run left them; an errno value on failure.
  int Read(uint64_t offset, char* buffer, size_t size) const;
  /// Changes bytes inside the image (never past its end); an errno value on failure.
  int Write(uint64_t offset, const char* buffer, size_t size);
  bool Changed() const { return !slots_.empty(); }
  /// A Commit found that another program had written the image, and dropped the run's changes.
  bool WrittenElsewhere() const { return writtenElsewhere_; }

  /// Puts the run's changes in place (nothing to do when there are none); an errno value (or
  /// kWrittenElsewhere) and the image as it was when that fails.
  int Commit();
  /// Takes the image as another program (one that EXEC started) may have left it: `changed`
  /// tells whether it was written since; the run's changes must be in place before. An errno
  /// value when the image can no longer be read.
  int Refresh(bool& changed);

  /// For tests: called before each run of blocks is written in place, with the count written
  /// so far; a test ends the process there to stand for a kill during the write.
  static inline void (*beforeInPlaceWrite)(size_t written) = nullptr;

 private:
  static constexpr uint64_t kBlock = 4096;
  /// Changed blocks kept in memory before the scratch file takes the rest (4 MiB).
  static constexpr uint32_t kMemorySlots = 1024;
  ImageStore(std::string path, int fd, uint64_t size) : path_(std::move(path)), fd_(fd), size_(size) {}
  int ReadOriginal(uint64_t offset, char* buffer, size_t size) const;
  int ReadSlot(uint32_t slot, uint64_t within, char* buffer, size_t size) const;
  int WriteSlot(uint32_t slot, uint64_t within, const char* buffer, size_t size);
  int SlotOf(uint64_t index, bool whole, uint32_t& slot);
  int BlockBytes(uint64_t index, std::vector<char>& bytes) const;
  size_t BlockLength(uint64_t index) const;
  int CheckIdentity() const;
  int CommitByCopy(const std::vector<uint64_t>& order);
  int CommitByJournal(const std::vector<uint64_t>& order);
  void DropChanges();

  std::string path_;
  int fd_;
  uint64_t size_;
  bool hostReadOnly_ = false;
  bool writtenElsewhere_ = false;
  std::string notice_;
  FileIdentity identity_;
  /// Changed blocks: their index in the image to their slot (below kMemorySlots in memory_,
  /// the others in the scratch file).
  std::unordered_map<uint64_t, uint32_t> slots_;
  std::vector<char> memory_;
  int scratch_ = -1;
};

/// The journal's name beside an image: ".NAME.kolu-journal".
std::string JournalPath(const std::string& image);

}  // namespace kolu::host::image
