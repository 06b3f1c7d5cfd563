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

// The start of the name of a new file that is to take the image's name: hidden, beside it, and
// its own to each image (".GAME.FDI.kolu-XXXXXX").
std::string NewFilePrefix(const std::string& path) { return "." + path.substr(path.rfind('/') + 1) + ".kolu-"; }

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

// Writes the buffers of `run` one after the other from `offset` on.
int WriteRun(int fd, uint64_t offset, std::vector<iovec>& run) {
  size_t first = 0;
  while (first < run.size()) {
    ssize_t n = ::pwritev(fd, run.data() + first, static_cast<int>(run.size() - first), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    offset += static_cast<uint64_t>(n);
    for (size_t left = static_cast<size_t>(n); left > 0 && first < run.size();) {
      if (left >= run[first].iov_len) {
        left -= run[first].iov_len;
        ++first;
      } else {
        run[first].iov_base = static_cast<char*>(run[first].iov_base) + left;
        run[first].iov_len -= left;
        left = 0;
      }
    }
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

}  // namespace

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
  return store;
}

ImageStore::~ImageStore() { ::close(fd_); }

int ImageStore::ReadOriginal(uint64_t offset, char* buffer, size_t size) const {
  while (size > 0) {
    ssize_t n = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    buffer += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
  return 0;
}

int ImageStore::Read(uint64_t offset, char* buffer, size_t size) const {
  if (offset > size_ || size > size_ - offset) return EIO;
  if (blocks_.empty()) return ReadOriginal(offset, buffer, size);
  while (size > 0) {
    const uint64_t index = offset / kBlock, within = offset % kBlock;
    const size_t part = static_cast<size_t>(std::min<uint64_t>(size, kBlock - within));
    auto changed = blocks_.find(index);
    if (changed != blocks_.end()) {
      std::memcpy(buffer, changed->second.data() + within, part);
    } else if (int err = ReadOriginal(offset, buffer, part)) {
      return err;
    }
    buffer += part;
    offset += part;
    size -= part;
  }
  return 0;
}

std::vector<char>& ImageStore::Block(uint64_t index, bool whole, int& error) {
  auto [it, fresh] = blocks_.try_emplace(index);
  if (fresh) {
    const uint64_t start = index * kBlock;
    it->second.resize(static_cast<size_t>(std::min(kBlock, size_ - start)));
    // A block the write covers whole needs nothing of the file.
    if (!whole) error = ReadOriginal(start, it->second.data(), it->second.size());
    if (error != 0) blocks_.erase(it);
  }
  return it->second;
}

int ImageStore::Write(uint64_t offset, const char* buffer, size_t size) {
  if (hostReadOnly_) return EROFS;
  if (offset > size_ || size > size_ - offset) return EIO;
  while (size > 0) {
    const uint64_t index = offset / kBlock, within = offset % kBlock;
    const size_t part = static_cast<size_t>(std::min<uint64_t>(size, kBlock - within));
    int err = 0;
    std::vector<char>& block = Block(index, within == 0 && (part == kBlock || offset + part == size_), err);
    if (err != 0) return err;
    std::memcpy(block.data() + within, buffer, part);
    buffer += part;
    offset += part;
    size -= part;
  }
  return 0;
}

int ImageStore::Commit() {
  if (blocks_.empty()) return 0;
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
  std::vector<uint64_t> order;
  order.reserve(blocks_.size());
  for (const auto& [index, block] : blocks_) order.push_back(index);
  std::sort(order.begin(), order.end());
  // Runs of neighbouring blocks go in one write each.
  std::vector<iovec> run;
  for (size_t i = 0; i < order.size();) {
    size_t j = i;
    run.clear();
    while (j < order.size() && order[j] == order[i] + (j - i) && run.size() < IOV_MAX) {
      std::vector<char>& block = blocks_[order[j]];
      run.push_back({block.data(), block.size()});
      ++j;
    }
    if (int err = WriteRun(out, order[i] * kBlock, run)) return fail(err);
    i = j;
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
  int dir = ::open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  // Later reads see the new file, and a later commit starts from it.
  int fresh = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fresh >= 0) {
    // The run keeps the image to itself: the lock goes to the new file too.
    ::flock(fresh, LOCK_EX | LOCK_NB);
    ::close(fd_);
    fd_ = fresh;
    blocks_.clear();
  }
  return 0;
}

}  // namespace kolu::host::image
