#include "host/image/image_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace kolu::host::image {
namespace {

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The start of the name of a new file that is to take the image's name: hidden, beside it, and
// its own to each image (".GAME.FDI.kolu-XXXXXX").
std::string NewFilePrefix(const std::string& path) { return "." + BaseName(path) + ".kolu-"; }

// New files of the image that a run killed while putting its changes in place left behind.
// Only a run that holds the image's lock makes them, so whoever holds it may remove them.
void RemoveLeftNewFiles(const std::string& path) {
  const std::string folder = FolderOf(path), prefix = NewFilePrefix(path);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
      ::unlinkat(::dirfd(dir), name.c_str(), 0);
  }
  ::closedir(dir);
}

// Makes the names in the image's folder (a journal made or removed, a file renamed) last.
void SyncFolder(const std::string& path) {
  int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

FileIdentity IdentityOf(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
          st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

int ReadAll(int fd, uint64_t offset, char* buffer, size_t size) {
  while (size > 0) {
    ssize_t n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    buffer += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
  return 0;
}

int WriteAll(int fd, uint64_t offset, const char* buffer, size_t size) {
  while (size > 0) {
    ssize_t n = ::pwrite(fd, buffer, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    buffer += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
  return 0;
}

// The whole of `from` into the empty file `to`: shared blocks where the file system can, else
// the kernel's copy, else reads and writes.
int CopyWhole(int from, int to, uint64_t size) {
  if (::ioctl(to, FICLONE, from) == 0) return 0;
  loff_t in = 0, out = 0;
  while (static_cast<uint64_t>(in) < size) {
    ssize_t n = ::copy_file_range(from, &in, to, &out, size - static_cast<uint64_t>(in), 0);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return EIO;
    if (in != 0 || (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)) return errno;
    std::vector<char> buffer(1 << 20);
    for (uint64_t at = 0; at < size;) {
      ssize_t got = ::pread(from, buffer.data(), std::min<uint64_t>(buffer.size(), size - at), static_cast<off_t>(at));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return got < 0 ? errno : EIO;
      if (int err = WriteAll(to, at, buffer.data(), static_cast<size_t>(got))) return err;
      at += static_cast<uint64_t>(got);
    }
    return 0;
  }
  return 0;
}

// An unlinked file for changed blocks beside the image (whose folder a run that writes the
// image can write).
int MakeScratch(const std::string& image) {
  const std::string folder = FolderOf(image);
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = folder + "/.kolu-scratch-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

// The journal file: a header, the records (each the offset of a block, then its original
// bytes), and a trailer that holds the checksum of everything before it.
//   header: "KOLUJRNL", u32 version, u32 block size, u64 device, u64 inode, u64 image size,
//           u64 record count, 24 bytes of zero (64 in all)
//   record: u64 offset, then min(block size, image size - offset) bytes
//   trailer: u64 checksum, "KOLUDONE"
constexpr char kJournalMagic[8] = {'K', 'O', 'L', 'U', 'J', 'R', 'N', 'L'};
constexpr char kJournalEnd[8] = {'K', 'O', 'L', 'U', 'D', 'O', 'N', 'E'};
constexpr size_t kJournalHeader = 64;
constexpr uint32_t kJournalVersion = 1;

void Put64(char* at, uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<char>(value >> (8 * i));
}
uint64_t Get64(const char* at) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(at[i]);
  return value;
}

// FNV-1a over the journal's bytes: it tells a journal written whole from one a kill or a
// power loss cut short.
struct Checksum {
  uint64_t Value = 0xcbf29ce484222325ULL;
  void Add(const char* bytes, size_t size) {
    uint64_t h = Value;
    for (size_t i = 0; i < size; ++i) h = (h ^ static_cast<uint8_t>(bytes[i])) * 0x100000001b3ULL;
    Value = h;
  }
};

// Writes the journal front to back through one buffer, summing what it writes.
class JournalWriter {
 public:
  explicit JournalWriter(int fd) : fd_(fd) { buffer_.reserve(kSize); }
  int Add(const char* bytes, size_t size) {
    sum_.Add(bytes, size);
    while (size > 0) {
      const size_t part = std::min(size, kSize - buffer_.size());
      buffer_.insert(buffer_.end(), bytes, bytes + part);
      bytes += part;
      size -= part;
      if (buffer_.size() == kSize)
        if (int err = Drain()) return err;
    }
    return 0;
  }
  int Finish() {
    char trailer[16];
    Put64(trailer, sum_.Value);
    std::memcpy(trailer + 8, kJournalEnd, 8);
    buffer_.insert(buffer_.end(), trailer, trailer + 16);
    return Drain();
  }

 private:
  static constexpr size_t kSize = 1 << 20;
  int Drain() {
    int err = WriteAll(fd_, at_, buffer_.data(), buffer_.size());
    at_ += buffer_.size();
    buffer_.clear();
    return err;
  }
  int fd_;
  uint64_t at_ = 0;
  Checksum sum_;
  std::vector<char> buffer_;
};

struct JournalRecord {
  uint64_t Offset;
  uint64_t At;  // where its bytes lie in the journal
  size_t Length;
};

enum class JournalState { kNone, kUnfinished, kForeign, kWhole, kUnreadable };

// Reads and checks the journal of an image of `image` identity: kWhole with its records when
// it was written to its end, kUnfinished when a kill or power loss cut it short (the image was
// not touched then: blocks are written in place only after the journal is on the disk whole).
JournalState ReadJournal(int fd, const FileIdentity& image, std::vector<JournalRecord>& records) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return JournalState::kUnreadable;
  const uint64_t length = static_cast<uint64_t>(st.st_size);
  char header[kJournalHeader];
  if (length < kJournalHeader + 16 || ReadAll(fd, 0, header, sizeof header) != 0) return JournalState::kUnfinished;
  if (std::memcmp(header, kJournalMagic, 8) != 0) return JournalState::kUnfinished;
  const uint32_t version = static_cast<uint32_t>(Get64(header + 8));
  const uint32_t block = static_cast<uint32_t>(Get64(header + 8) >> 32);
  const uint64_t inode = Get64(header + 24), size = Get64(header + 32), count = Get64(header + 40);
  if (version != kJournalVersion || block == 0 || block > (1u << 20)) return JournalState::kUnfinished;
  // Every count is bounded by what the file can hold before it is used.
  if (count > (length - kJournalHeader) / 8) return JournalState::kUnfinished;
  Checksum sum;
  sum.Add(header, sizeof header);
  records.clear();
  std::vector<char> bytes(block);
  uint64_t at = kJournalHeader;
  for (uint64_t i = 0; i < count; ++i) {
    char offsetBytes[8];
    if (at + 8 > length - 16 || ReadAll(fd, at, offsetBytes, 8) != 0) return JournalState::kUnfinished;
    sum.Add(offsetBytes, 8);
    const uint64_t offset = Get64(offsetBytes);
    if (offset >= size || offset % block != 0) return JournalState::kUnfinished;
    const size_t part = static_cast<size_t>(std::min<uint64_t>(block, size - offset));
    if (at + 8 + part > length - 16 || ReadAll(fd, at + 8, bytes.data(), part) != 0) return JournalState::kUnfinished;
    sum.Add(bytes.data(), part);
    records.push_back({offset, at + 8, part});
    at += 8 + part;
  }
  char trailer[16];
  if (at + 16 != length || ReadAll(fd, at, trailer, 16) != 0) return JournalState::kUnfinished;
  if (Get64(trailer) != sum.Value || std::memcmp(trailer + 8, kJournalEnd, 8) != 0) return JournalState::kUnfinished;
  // The device number may differ after the machine starts again (a disk found in another
  // order); the inode and the size tell whether the journal is this image's.
  if (inode != image.Inode || size != image.Size) return JournalState::kForeign;
  return JournalState::kWhole;
}

// Writes the original bytes the journal holds back into the image and flushes it.
int RollBack(int journal, int image, const std::vector<JournalRecord>& records) {
  std::vector<char> bytes;
  for (const JournalRecord& record : records) {
    bytes.resize(record.Length);
    if (int err = ReadAll(journal, record.At, bytes.data(), record.Length)) return err;
    if (int err = WriteAll(image, record.Offset, bytes.data(), record.Length)) return err;
  }
  return ::fdatasync(image) == 0 ? 0 : errno;
}

// Finds a journal beside the image and rolls the image back with it: empty when that went
// well (or there was none), else the line why the image cannot be used. `notice` says what
// was done.
std::string RecoverFromJournal(const std::string& image, bool readOnly, std::string& notice) {
  const std::string path = JournalPath(image);
  int journal = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
  if (journal < 0) {
    if (errno == ENOENT) return {};
    return image + ": the journal " + path + " cannot be read (" + std::strerror(errno) + ")";
  }
  struct stat st {};
  int fd = ::open(image.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY);
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    std::string why = image + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    ::close(journal);
    return why;
  }
  std::vector<JournalRecord> records;
  const JournalState state = ReadJournal(journal, IdentityOf(st), records);
  std::string failure;
  if (state == JournalState::kUnreadable) {
    failure = image + ": " + path + " is not a journal kolu wrote; move it away if the image is sound";
  } else if (state == JournalState::kForeign) {
    failure = image + ": the journal " + path + " belongs to another file; move it away if the image is sound";
  } else if (readOnly) {
    failure = image + ": a run that ended early left the journal " + path +
              ", and the host lets kolu only read the image, so it cannot be rolled back";
  } else if (state == JournalState::kUnfinished) {
    // The image was not touched: blocks are written in place only after the whole journal.
    if (::unlink(path.c_str()) != 0) failure = image + ": " + path + ": " + std::strerror(errno);
    else
      notice =
          "kolu: " + image + ": removed the unfinished journal of a run that ended early; the image was not changed";
  } else if (int err = RollBack(journal, fd, records)) {
    failure = image + ": the journal " + path + " could not be rolled back (" + std::strerror(err) + ")";
  } else if (::unlink(path.c_str()) != 0) {
    failure = image + ": " + path + ": " + std::strerror(errno);
  } else {
    notice = "kolu: " + image + ": a run ended while it put its changes in place; the image is rolled back to " +
             "what it held before that run";
  }
  if (failure.empty()) SyncFolder(image);
  ::close(fd);
  ::close(journal);
  return failure;
}

}  // namespace

std::string JournalPath(const std::string& image) { return FolderOf(image) + "/." + BaseName(image) + ".kolu-journal"; }

bool ImageStore::IsFile(const std::string& path) const {
  struct stat mine {
  }, other{};
  return ::fstat(fd_, &mine) == 0 && ::stat(path.c_str(), &other) == 0 && mine.st_dev == other.st_dev &&
         mine.st_ino == other.st_ino;
}

std::unique_ptr<ImageStore> ImageStore::Open(const std::string& path, std::string& error, bool tidy) {
  // A link is followed once, here: the new file replaces the image itself, not the link.
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  std::string target = real;
  std::free(real);
  int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    error = path + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    error = path + ": not a regular file";
    return nullptr;
  }
  std::unique_ptr<ImageStore> store(new ImageStore(target, fd, static_cast<uint64_t>(st.st_size)));
  store->hostReadOnly_ = (st.st_mode & S_IWUSR) == 0 || ::access(target.c_str(), W_OK) != 0 ||
                         ::access(FolderOf(target).c_str(), W_OK) != 0;
  // Two runs on one image would each put their own changes in place, the later over the
  // earlier's: a second run is refused while the first has the image.
  if (::flock(fd, (store->hostReadOnly_ ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    error = path + ": another run of kolu has the image open";
    return nullptr;
  }
  if (!store->hostReadOnly_ && tidy) RemoveLeftNewFiles(target);
  // Under the lock: a journal left by a run that ended while it wrote in place is rolled back
  // before anything reads the image.
  if (std::string failure = RecoverFromJournal(target, store->hostReadOnly_, store->notice_); !failure.empty()) {
    error = failure;
    return nullptr;
  }
  if (::fstat(fd, &st) != 0) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  store->identity_ = IdentityOf(st);
  return store;
}

ImageStore::~ImageStore() {
  ::close(fd_);
  if (scratch_ >= 0) ::close(scratch_);
}

int ImageStore::ReadOriginal(uint64_t offset, char* buffer, size_t size) const {
  return ReadAll(fd_, offset, buffer, size);
}

size_t ImageStore::BlockLength(uint64_t index) const {
  return static_cast<size_t>(std::min(kBlock, size_ - index * kBlock));
}

int ImageStore::ReadSlot(uint32_t slot, uint64_t within, char* buffer, size_t size) const {
  if (slot < kMemorySlots) {
    std::memcpy(buffer, memory_.data() + slot * kBlock + within, size);
    return 0;
  }
  return ReadAll(scratch_, (slot - kMemorySlots) * kBlock + within, buffer, size);
}

int ImageStore::WriteSlot(uint32_t slot, uint64_t within, const char* buffer, size_t size) {
  if (slot < kMemorySlots) {
    std::memcpy(memory_.data() + slot * kBlock + within, buffer, size);
    return 0;
  }
  return WriteAll(scratch_, (slot - kMemorySlots) * kBlock + within, buffer, size);
}

int ImageStore::Read(uint64_t offset, char* buffer, size_t size) const {
  if (offset > size_ || size > size_ - offset) return EIO;
  if (slots_.empty()) return ReadOriginal(offset, buffer, size);
  while (size > 0) {
    const uint64_t index = offset / kBlock, within = offset % kBlock;
    size_t part = static_cast<size_t>(std::min<uint64_t>(size, kBlock - within));
    auto changed = slots_.find(index);
    if (changed != slots_.end()) {
      if (int err = ReadSlot(changed->second, within, buffer, part)) return err;
    } else {
      // Unchanged blocks that follow each other are read in one call.
      while (part < size && !slots_.contains((offset + part) / kBlock))
        part += static_cast<size_t>(std::min<uint64_t>(size - part, kBlock));
      if (int err = ReadOriginal(offset, buffer, part)) return err;
    }
    buffer += part;
    offset += part;
    size -= part;
  }
  return 0;
}

int ImageStore::SlotOf(uint64_t index, bool whole, uint32_t& slot) {
  auto found = slots_.find(index);
  if (found != slots_.end()) {
    slot = found->second;
    return 0;
  }
  if (slots_.size() >= UINT32_MAX) return ENOMEM;
  const uint32_t fresh = static_cast<uint32_t>(slots_.size());
  if (fresh < kMemorySlots) {
    if (memory_.size() < (fresh + 1) * kBlock) memory_.resize(std::min<size_t>(kMemorySlots, 2 * (fresh + 1)) * kBlock);
  } else if (scratch_ < 0 && (scratch_ = MakeScratch(path_)) < 0) {
    return errno != 0 ? errno : ENOSPC;
  }
  // A block the write covers whole needs nothing of the file.
  if (!whole) {
    char original[kBlock];
    const size_t length = BlockLength(index);
    if (int err = ReadOriginal(index * kBlock, original, length)) return err;
    if (int err = WriteSlot(fresh, 0, original, length)) return err;
  }
  slots_.emplace(index, fresh);
  slot = fresh;
  return 0;
}

int ImageStore::Write(uint64_t offset, const char* buffer, size_t size) {
  if (hostReadOnly_) return EROFS;
  if (offset > size_ || size > size_ - offset) return EIO;
  while (size > 0) {
    const uint64_t index = offset / kBlock, within = offset % kBlock;
    const size_t part = static_cast<size_t>(std::min<uint64_t>(size, kBlock - within));
    uint32_t slot = 0;
    if (int err = SlotOf(index, within == 0 && (part == kBlock || offset + part == size_), slot)) return err;
    if (int err = WriteSlot(slot, within, buffer, part)) return err;
    buffer += part;
    offset += part;
    size -= part;
  }
  return 0;
}

int ImageStore::BlockBytes(uint64_t index, std::vector<char>& bytes) const {
  bytes.resize(BlockLength(index));
  return ReadSlot(slots_.at(index), 0, bytes.data(), bytes.size());
}

int ImageStore::CheckIdentity() const {
  struct stat now {
  }, named{};
  if (::fstat(fd_, &now) != 0) return errno;
  // Renamed over, or written (its change time moves with every write).
  if (::stat(path_.c_str(), &named) != 0 || IdentityOf(named) != identity_ || IdentityOf(now) != identity_)
    return kWrittenElsewhere;
  return 0;
}

void ImageStore::DropChanges() {
  writtenElsewhere_ = writtenElsewhere_ || !slots_.empty();
  slots_.clear();
  memory_.clear();
  memory_.shrink_to_fit();
  if (scratch_ >= 0) {
    ::close(scratch_);
    scratch_ = -1;
  }
}

int ImageStore::Commit() {
  if (slots_.empty()) return 0;
  if (int err = CheckIdentity()) {
    if (err == kWrittenElsewhere) DropChanges();
    return err;
  }
  writtenElsewhere_ = false;
  std::vector<uint64_t> order;
  order.reserve(slots_.size());
  for (const auto& [index, slot] : slots_) order.push_back(index);
  std::sort(order.begin(), order.end());
  int err = size_ <= kWholeCopyLimit ? CommitByCopy(order) : CommitByJournal(order);
  if (err != 0) return err;
  struct stat st {};
  if (::fstat(fd_, &st) == 0) identity_ = IdentityOf(st);
  slots_.clear();
  DropChanges();
  return 0;
}

int ImageStore::CommitByCopy(const std::vector<uint64_t>& order) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return errno;
  std::string temporary = FolderOf(path_) + "/" + NewFilePrefix(path_) + "XXXXXX";
  int out = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (out < 0) return errno;
  auto fail = [&](int err) {
    ::close(out);
    ::unlink(temporary.c_str());
    return err;
  };
  if (int err = CopyWhole(fd_, out, size_)) return fail(err);
  std::vector<char> block;
  for (uint64_t index : order) {
    if (int err = BlockBytes(index, block)) return fail(err);
    if (int err = WriteAll(out, index * kBlock, block.data(), block.size())) return fail(err);
  }
  // The new file takes the image's permissions (and owner, where allowed) before it takes its
  // name.
  ::fchmod(out, st.st_mode & 07777);
  if (::fchown(out, st.st_uid, st.st_gid) == 0) ::fchmod(out, st.st_mode & 07777);
  if (::fdatasync(out) != 0) return fail(errno);
  if (::close(out) != 0) {
    int err = errno;
    ::unlink(temporary.c_str());
    return err;
  }
  if (::rename(temporary.c_str(), path_.c_str()) != 0) {
    int err = errno;
    ::unlink(temporary.c_str());
    return err;
  }
  SyncFolder(path_);
  // Later reads see the new file, and a later commit starts from it.
  int fresh = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fresh >= 0) {
    // The run keeps the image to itself: the lock goes to the new file too.
    ::flock(fresh, LOCK_EX | LOCK_NB);
    ::close(fd_);
    fd_ = fresh;
  }
  return 0;
}

int ImageStore::CommitByJournal(const std::vector<uint64_t>& order) {
  // The image is opened for writing only now, and only if it is still the file the run read.
  int image = ::open(path_.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  struct stat st {};
  if (image < 0) return errno;
  if (::fstat(image, &st) != 0 || IdentityOf(st) != identity_) {
    ::close(image);
    DropChanges();
    return kWrittenElsewhere;
  }
  const std::string journalPath = JournalPath(path_);
  int journal = ::open(journalPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
  if (journal < 0) {
    int err = errno;
    ::close(image);
    return err;
  }
  auto fail = [&](int err) {
    ::close(journal);
    ::unlink(journalPath.c_str());
    ::close(image);
    return err;
  };
  // 1. The original bytes of every block about to change, read in runs of neighbours.
  JournalWriter writer(journal);
  char header[kJournalHeader] = {};
  std::memcpy(header, kJournalMagic, 8);
  Put64(header + 8, kJournalVersion | (kBlock << 32));
  Put64(header + 16, identity_.Device);
  Put64(header + 24, identity_.Inode);
  Put64(header + 32, size_);
  Put64(header + 40, order.size());
  if (int err = writer.Add(header, sizeof header)) return fail(err);
  std::vector<char> original;
  for (size_t i = 0; i < order.size();) {
    size_t j = i + 1;
    while (j < order.size() && order[j] == order[j - 1] + 1 && j - i < 256) ++j;
    const uint64_t start = order[i] * kBlock;
    const uint64_t end = std::min(size_, order[j - 1] * kBlock + kBlock);
    original.resize(static_cast<size_t>(end - start));
    if (int err = ReadOriginal(start, original.data(), original.size())) return fail(err);
    for (size_t k = i; k < j; ++k) {
      char offset[8];
      Put64(offset, order[k] * kBlock);
      if (int err = writer.Add(offset, 8)) return fail(err);
      if (int err = writer.Add(original.data() + (order[k] - order[i]) * kBlock, BlockLength(order[k])))
        return fail(err);
    }
    i = j;
  }
  if (int err = writer.Finish()) return fail(err);
  // 2. The journal reaches the disk, and its name with it, before the image is touched.
  if (::fdatasync(journal) != 0) return fail(errno);
  SyncFolder(path_);
  // 3. The blocks in place, neighbours in one write.
  std::vector<char> run;
  int err = 0;
  for (size_t i = 0; i < order.size() && err == 0;) {
    if (beforeInPlaceWrite != nullptr) beforeInPlaceWrite(i);
    size_t j = i + 1;
    while (j < order.size() && order[j] == order[j - 1] + 1 && j - i < 256) ++j;
    run.clear();
    std::vector<char> block;
    for (size_t k = i; k < j && err == 0; ++k) {
      err = BlockBytes(order[k], block);
      run.insert(run.end(), block.begin(), block.end());
    }
    if (err == 0) err = WriteAll(image, order[i] * kBlock, run.data(), run.size());
    i = j;
  }
  // 4. The image reaches the disk; then the journal goes, and with its name the run's changes
  // stand.
  if (err == 0 && ::fdatasync(image) != 0) err = errno;
  if (err != 0) {
    // The image as it was: the journal's bytes go back now (or at the next opening, if even
    // that fails).
    std::vector<JournalRecord> records;
    ::close(journal);
    journal = ::open(journalPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (journal >= 0 && ReadJournal(journal, identity_, records) == JournalState::kWhole &&
        RollBack(journal, image, records) == 0)
      return fail(err);
    if (journal >= 0) ::close(journal);
    ::close(image);
    return err;
  }
  ::close(journal);
  ::close(image);
  if (::unlink(journalPath.c_str()) != 0) return errno;
  SyncFolder(path_);
  return 0;
}

int ImageStore::Refresh(bool& changed) {
  changed = false;
  struct stat named {};
  if (::stat(path_.c_str(), &named) != 0) return errno;
  if (IdentityOf(named) == identity_) return 0;
  changed = true;
  slots_.clear();
  DropChanges();
  int fresh = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  struct stat st {};
  if (fresh < 0 || ::fstat(fresh, &st) != 0 || !S_ISREG(st.st_mode)) {
    int err = fresh < 0 ? errno : EIO;
    if (fresh >= 0) ::close(fresh);
    return err;
  }
  // The image stays the run's own: the lock goes to the file as it is now.
  if (!hostReadOnly_) ::flock(fresh, LOCK_EX | LOCK_NB);
  ::close(fd_);
  fd_ = fresh;
  size_ = static_cast<uint64_t>(st.st_size);
  identity_ = IdentityOf(st);
  return 0;
}

}  // namespace kolu::host::image
