#include "host/disk/posix_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>

#include "host/disk/confine.h"
#include "host/disk/dos_names.h"
#include "host/disk/folder_index.h"
#include "host/signals/ending_signals.h"

namespace kolu::host {
namespace {

// The kernel copies as much as it can per call; it stops at the end of the source.
constexpr size_t kCopyChunk = size_t{1} << 62;
constexpr size_t kCopyBuffer = size_t{1} << 20;

bool IsDiskFull(int err) { return err == ENOSPC || err == EFBIG || err == EDQUOT; }

bool IsPathSeparator(uint8_t c) { return c == '\\' || c == '/'; }

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The host entry of `dir` that a DOS name stands for: the entry of exactly that name, else the
// first whose name differs only in letter case, else the one listed under that DOS name. A name
// that matches nothing is made as written. `seen` tells what the look-up saw of the entry.
struct Seen {
  bool Plain = false;    ///< known to be no symbolic link (a name that does not exist is none)
  bool Missing = false;  ///< known not to exist in a folder that does
  bool Found = false;    ///< an entry of exactly that name that is no link, described by St
  struct stat St {};
};
std::string MatchName(FolderIndex& index, const std::string& dir, const std::string& component, Seen& seen) {
  std::string hostForm = SjisToHostText(component);
  seen = Seen{};
  if (HasWildcard(component)) return hostForm;
  struct stat& st = seen.St;
  if (lstat(Join(dir, hostForm).c_str(), &st) == 0) {
    seen.Plain = seen.Found = !S_ISLNK(st.st_mode);
    return hostForm;
  }
  const int err = errno;
  std::string found = index.Match(dir.empty() ? "." : dir, hostForm, component);
  if (found.empty()) {
    seen.Plain = err == ENOENT || err == ENOTDIR;
    seen.Missing = err == ENOENT;
    return hostForm;
  }
  seen.Plain = lstat(Join(dir, found).c_str(), &st) == 0 && !S_ISLNK(st.st_mode);
  return found;
}

uint8_t AttributeOf(const std::string& name, const struct stat& st) {
  uint8_t hidden = name.size() > 0 && name[0] == '.' ? attribute::kHidden : 0;
  if (S_ISDIR(st.st_mode)) return attribute::kDirectory | hidden;
  if (S_ISREG(st.st_mode)) return attribute::kArchive | hidden | ((st.st_mode & S_IWUSR) ? 0 : attribute::kReadOnly);
  return attribute::kSystem | hidden;
}

struct ListedEntry {
  std::string Host;
  DosEntry Dos;
  bool Link = false;  ///< the host entry is a symbolic link (Dos describes where it leads)
};

// The search entry of the host entry `name` of `dir` (open as `dirFd`, or -1); false when it
// cannot be looked at. A link is looked at twice: as itself, and where it leads.
bool EntryOf(int dirFd, const std::string& dir, const std::string& name, std::string dosName, ListedEntry& entry) {
  struct stat st {};
  const std::string path = dirFd >= 0 ? name : Join(dir, name);
  const int at = dirFd >= 0 ? dirFd : AT_FDCWD;
  if (::fstatat(at, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  const bool link = S_ISLNK(st.st_mode);
  if (link && ::fstatat(at, path.c_str(), &st, 0) != 0) return false;
  uint32_t size = S_ISREG(st.st_mode)
                      ? static_cast<uint32_t>(std::min<int64_t>(st.st_size, std::numeric_limits<uint32_t>::max()))
                      : 0;
  entry = {name, {std::move(dosName), AttributeOf(name, st), size, name, st.st_dev, st.st_ino}, link};
  return true;
}

// A folder's entries under their DOS names, in name order; "." and ".." first below a root.
std::vector<ListedEntry> ListEntries(FolderIndex& index, const std::string& dir, bool driveRoot) {
  std::vector<ListedEntry> entries;
  const std::string folder = dir.empty() ? "." : dir;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (FolderIndex::Named& named : index.List(folder, FolderIndex::ListFor::kSearch)) {
    ListedEntry entry;
    if (EntryOf(fd, dir, named.Host, std::move(named.Dos), entry)) entries.push_back(std::move(entry));
  }
  if (fd >= 0) ::close(fd);
  std::sort(entries.begin(), entries.end(),
            [](const ListedEntry& a, const ListedEntry& b) { return a.Dos.Name < b.Dos.Name; });
  if (!driveRoot) {
    entries.insert(entries.begin(), {{"..", {"..", attribute::kDirectory, 0}}});
    entries.insert(entries.begin(), {{".", {".", attribute::kDirectory, 0}}});
  }
  return entries;
}

FileStamp StampOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

class PosixFile final : public DosFile {
 public:
  /// `writeError`, when not 0, is what every write answers: the host let the file be opened
  /// only for reading.
  PosixFile(int fd, int writeError) : fd_(fd), writeError_(writeError) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  int Fd() const { return fd_; }

  IoResult Read(char* buffer, size_t size) override {
    for (;;) {
      ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) return {n, 0};
      if (errno != EINTR) return {0, errno};
    }
  }

  IoResult Write(const char* buffer, size_t size) override {
    if (writeError_ != 0) return {0, writeError_};
    size_t done = 0;
    while (done < size) {
      ssize_t n = ::write(fd_, buffer + done, size - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n == 0 || IsDiskFull(errno)) {
        break;
      } else {
        return {static_cast<int64_t>(done), errno};
      }
    }
    return {static_cast<int64_t>(done), 0};
  }

  IoResult ReadAt(int64_t offset, char* buffer, size_t size) override {
    for (;;) {
      ssize_t n = ::pread(fd_, buffer, size, offset);
      if (n >= 0) return {n, 0};
      if (errno != EINTR) return {0, errno};
    }
  }

  StampResult Stamp() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return {{}, errno};
    return {StampOf(st), 0, st.st_nlink == 0};
  }

  IoResult Seek(int64_t offset, SeekFrom from) override {
    int whence = from == SeekFrom::kStart ? SEEK_SET : from == SeekFrom::kCurrent ? SEEK_CUR : SEEK_END;
    off_t position = ::lseek(fd_, offset, whence);
    if (position < 0) return {0, errno};
    return {position, 0};
  }

  int Truncate() override {
    if (writeError_ != 0) return writeError_;
    off_t position = ::lseek(fd_, 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(fd_, position) != 0) return errno;
    return 0;
  }

  CopyResult CopyTo(DosFile& destination) override {
    auto* to = dynamic_cast<PosixFile*>(&destination);
    CopyResult result;
    if (to != nullptr && to->writeError_ == 0 && CopyInKernel(*to, result)) return result;
    return CopyThroughBuffer(*this, destination, kCopyBuffer, result);
  }

  int Sync() override { return ::fsync(fd_) == 0 ? 0 : errno; }

  int Close() override {
    if (fd_ < 0) return EBADF;
    int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  // The kernel's copy: false when it cannot copy between these two files at all, and the
  // plain copy is to be used instead.
  bool CopyInKernel(PosixFile& to, CopyResult& result) {
    if (CloneWhole(to, result)) return true;
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    for (;;) {
      ssize_t n = ::copy_file_range(fd_, nullptr, to.fd_, nullptr, kCopyChunk, 0);
      if (n > 0) {
        result.Count += n;
        continue;
      }
      if (n == 0) return true;
      int err = errno;
      if (err == EINTR) continue;
      if (IsDiskFull(err)) return true;
      if (result.Count == 0 && (err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == EBADF ||
                                err == EPERM || err == ETXTBSY))
        return false;
      result.Error = err;
      result.InWrite = true;
      return true;
    }
  }

  // A whole file into an empty one: where the file system shares blocks between files, the
  // copy shares them (and takes no room), as cp does.
  bool CloneWhole(PosixFile& to, CopyResult& result) {
    // A file system that shares no blocks says so once: it is not asked again for every file.
    static std::vector<dev_t> sharesNone;
    struct stat from {
    }, into{};
    if (::fstat(to.fd_, &into) != 0 || into.st_size != 0) return false;
    if (std::find(sharesNone.begin(), sharesNone.end(), into.st_dev) != sharesNone.end()) return false;
    if (::lseek(fd_, 0, SEEK_CUR) != 0 || ::lseek(to.fd_, 0, SEEK_CUR) != 0) return false;
    if (::fstat(fd_, &from) != 0) return false;
    if (::ioctl(to.fd_, FICLONE, fd_) != 0) {
      if ((errno == EOPNOTSUPP || errno == ENOTTY) && sharesNone.size() < 16) sharesNone.push_back(into.st_dev);
      return false;
    }
    ::lseek(fd_, 0, SEEK_END);
    ::lseek(to.fd_, 0, SEEK_END);
    result.Count = from.st_size;
    return true;
  }

  int fd_;
  int writeError_;
};

int StatError(const std::string& host, struct stat& st) { return ::stat(host.c_str(), &st) == 0 ? 0 : errno; }

// The folder part of a host path, through its last "/" ("" for a name in the working directory).
std::string HostFolder(const std::string& host) { return host.substr(0, host.rfind('/') + 1); }

// Makes the names of a folder durable, after a rename into it.
void SyncFolder(const std::string& folder) {
  int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

// Follows symbolic links at the last name of `host` to the name of the file they lead to (which
// need not exist); links in the folders on the way stay as they are, since they do not change
// which folder a name is in.
int FollowLastLinks(std::string& host) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    std::string link(PATH_MAX, '\0');
    ssize_t n = ::readlink(host.c_str(), link.data(), link.size());
    if (n <= 0) return n == 0 ? ENOENT : errno;
    link.resize(static_cast<size_t>(n));
    host = link[0] == '/' ? link : HostFolder(host) + link;
  }
  return ELOOP;
}

// A fresh name for a new file: hidden (a leading "."), so that no listing shows it.
std::string FreshName() {
  static std::random_device random;
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = ".kolu-new-";
  for (int i = 0; i < 8; ++i) name += kDigits[random() % 36];
  return name;
}

constexpr int kCreateNew = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

// Gives the new file `fd` the looks of the file `old` it replaces: its owner where the host
// allows it, then its mode in full (the creation mode passed the umask, and a change of owner
// clears the set-id bits).
void TakeLooks(int fd, const struct stat& old) {
  struct stat fresh {};
  const bool otherOwner = ::fstat(fd, &fresh) == 0 && (fresh.st_uid != old.st_uid || fresh.st_gid != old.st_gid);
  // Only root may give a file away; anyone may give it a group of their own.
  if (otherOwner && ::fchown(fd, old.st_uid, old.st_gid) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
  }
  ::fchmod(fd, old.st_mode & 07777);
}

// A new file without a name in `folder`, which the host removes by itself whatever ends the
// program, even a kill; -1 where the host makes no such files (or cannot name them later
// through /proc).
int OpenUnnamed(const std::string& folder, mode_t mode) {
  static const bool canName = ::access("/proc/self/fd", X_OK) == 0;
  if (!canName) return -1;
  return ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

// The new file of a replacement on a host folder. Either it has a name of its own beside the
// target, which a signal that ends the program removes until it is in place, and takes the
// target's name by a rename; or, for a target that did not exist, it has no name at all until
// it is given the target's by a link.
class PosixReplacement final : public Replacement {
 public:
  /// A new file named `name`.
  PosixReplacement(int fd, const std::string& name, std::string target)
      : file_(fd, 0), name_(DiskPath::Host(name)), target_(std::move(target)) {
    watch_.emplace(name);
  }
  /// A new file without a name.
  PosixReplacement(int fd, std::string target)
      : file_(fd, 0), name_(DiskPath::Host(target)), target_(std::move(target)), unnamed_(true) {}
  ~PosixReplacement() override {
    if (kept_ >= 0) ::close(kept_);
    if (placed_) return;
    file_.Close();
    if (!unnamed_) ::unlink(name_.Text().c_str());
  }
  PosixReplacement(const PosixReplacement&) = delete;
  PosixReplacement& operator=(const PosixReplacement&) = delete;

  DosFile& File() override { return file_; }
  const DiskPath& Name() const override { return name_; }
  int Complete() override {
    // An unnamed file is named through a descriptor: a second one stays open for that, while
    // the close of the first reports what the host has to report.
    if (unnamed_ && (kept_ = ::fcntl(file_.Fd(), F_DUPFD_CLOEXEC, 0)) < 0) return errno;
    return file_.Close();
  }
  int Place(bool lasting) override {
    if (unnamed_) {
      if (int err = LinkUnnamed()) return err;
    } else if (::rename(name_.Text().c_str(), target_.c_str()) != 0) {
      return errno;
    }
    placed_ = true;
    watch_.reset();  // the name is the target's now
    if (lasting) SyncFolder(HostFolder(target_));
    return 0;
  }

 private:
  std::string Through() const { return "/proc/self/fd/" + std::to_string(kept_); }

  int LinkUnnamed() {
    if (kept_ < 0) return EBADF;
    if (::linkat(AT_FDCWD, Through().c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != EEXIST) return errno;
    // The name was made meanwhile: the file replaces it as any existing file is replaced, under
    // a name of its own first.
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0) {
      if (!S_ISREG(old.st_mode) || (old.st_mode & S_IWUSR) == 0) return EACCES;
      TakeLooks(kept_, old);
    }
    {
      EndingSignalsHeld held;
      const std::string folder = HostFolder(target_);
      int err = EEXIST;
      for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
        name_ = DiskPath::Host(folder + FreshName());
        err = ::linkat(AT_FDCWD, Through().c_str(), AT_FDCWD, name_.Text().c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
      }
      if (err != 0) return err;
      watch_.emplace(name_.Text());
    }
    if (::rename(name_.Text().c_str(), target_.c_str()) == 0) return 0;
    const int err = errno;
    ::unlink(name_.Text().c_str());
    watch_.reset();
    return err;
  }

  PosixFile file_;
  DiskPath name_;
  std::string target_;
  std::optional<RemovedAtSignal> watch_;
  bool unnamed_ = false;
  int kept_ = -1;  // an unnamed file's descriptor, once it is complete
  bool placed_ = false;
};

}  // namespace

/// Where a path leads on the host.
struct PosixDisk::Place {
  std::string Host;
  bool DriveRoot = false;    ///< the path names a drive's folder itself
  std::string Last;          ///< the last name of the DOS path, as written
  bool LastMissing = false;  ///< the look-up saw that Host does not exist
  bool LastFound = false;    ///< the look-up saw Host, no link, as LastStat describes it
  struct stat LastStat {};

  /// What the host says of the file at Host: what the look-up saw, else a fresh look.
  int Stat(struct stat& st) const {
    if (!LastFound) return StatError(Host, st);
    st = LastStat;
    return 0;
  }
};

/// A look-up made for the change that follows it.
struct PosixDisk::LookAhead {
  bool Kept = false;
  DiskPath Path = DiskPath("");
  Place Where;
  bool Found = false;
};

PosixDisk::PosixDisk(DriveFolders drives) : drives_(std::move(drives)), ahead_(std::make_unique<LookAhead>()) {}
PosixDisk::~PosixDisk() = default;

bool PosixDisk::Locate(const DiskPath& path, Place& place) {
  // The look-up kept by ResolveForChange serves the next call alone, and only for its path:
  // nothing came between the two that could have changed what it saw.
  if (ahead_->Kept) {
    ahead_->Kept = false;
    if (ahead_->Path == path) {
      place = std::move(ahead_->Where);
      return ahead_->Found;
    }
  }
  return LocateAfresh(path, place);
}

bool PosixDisk::LocateAfresh(const DiskPath& path, Place& place) {
  const std::string& text = path.Text();
  place = Place{};
  if (path.IsHost()) {
    place.Host = text;
    place.Last = text.substr(text.rfind('/') + 1);
    return true;
  }
  const int driveIndex = DriveIndex(text);
  const bool drive = driveIndex >= 0;
  std::string host;
  size_t start = 0;
  if (drive) {
    const std::string& folder = drives_[driveIndex];
    if (folder.empty()) return false;
    host = folder;
    start = 2;
  } else if (!hostRoot_.empty()) {
    host = hostRoot_;
  } else if (!text.empty() && IsPathSeparator(static_cast<uint8_t>(text[0]))) {
    host = "/";
  }
  // Inside a drive, or inside the confining folder, ".." never climbs above the start.
  const bool rooted = drive || !hostRoot_.empty();
  // While no name on the way is a link, the path is inside the drive's folder as written.
  bool linkFree = true;
  int depth = 0;
  for (const std::string& component : SplitPathNames(std::string_view(text).substr(start))) {
    if (component.empty()) continue;
    place.Last = component;
    if (component == ".") continue;
    place.LastMissing = place.LastFound = false;
    if (component == ".." && rooted) {
      // Never above the drive's folder.
      if (depth > 0) {
        host.erase(host.rfind('/'));
        --depth;
      }
      continue;
    }
    Seen seen;
    std::string name = component == ".." ? component : MatchName(index_, host, component, seen);
    linkFree = linkFree && seen.Plain;
    place.LastMissing = seen.Missing;
    place.LastFound = seen.Found;
    place.LastStat = seen.St;
    host = Join(host, name);
    ++depth;
  }
  place.DriveRoot = rooted && depth == 0;
  place.Host = host.empty() ? "." : host;
  // A link inside the folder that leads out of it is missing: no DOS path reaches the host
  // outside its drive. Only a path with a link on the way needs its links followed to tell.
  if (rooted && (RealRoot(driveIndex).empty() || (!linkFree && !LeadsInside(place.Host, RealRoot(driveIndex)))))
    return false;
  return true;
}

const std::string& PosixDisk::RealRoot(int driveIndex) {
  std::string& real = driveIndex >= 0 ? realDrives_[driveIndex] : realHostRoot_;
  if (real.empty()) real = RealFolder(driveIndex >= 0 ? drives_[driveIndex] : hostRoot_);
  return real;
}

std::optional<std::string> PosixDisk::Resolve(const DiskPath& path) {
  Place place;
  if (!Locate(path, place)) return std::nullopt;
  return place.Host;
}

std::optional<ResolvedEntry> PosixDisk::ResolveForChange(const DiskPath& path) {
  LookAhead& ahead = *ahead_;
  ahead.Kept = false;
  ahead.Found = LocateAfresh(path, ahead.Where);
  ahead.Path = path;
  ahead.Kept = true;
  if (!ahead.Found) return std::nullopt;
  // What the look-up saw says the entry's state, without another look at the host.
  const Place& place = ahead.Where;
  ResolvedEntry resolved{place.Host, {}};
  if (place.LastMissing) return resolved;
  if (!place.LastFound) {
    resolved.State = HostEntryState(place.Host);
  } else if (S_ISDIR(place.LastStat.st_mode)) {
    resolved.State = {EntryState::Kind::kFolder, 0};
  } else {
    resolved.State = {EntryState::Kind::kFile, static_cast<int64_t>(place.LastStat.st_size)};
  }
  return resolved;
}

OpenResult PosixDisk::Open(const DiskPath& path, OpenMode mode) {
  Place place;
  if (!Locate(path, place)) return {nullptr, ENOENT};
  if (!path.IsHost() && HasWildcard(place.Last)) return {nullptr, ENOENT};
  int access = mode == OpenMode::kRead ? O_RDONLY : mode == OpenMode::kWrite ? O_WRONLY : O_RDWR;
  // Non-blocking while opening, so that a FIFO cannot hold the program up.
  const int common = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int writeError = 0;
  int fd = ::open(place.Host.c_str(), access | common);
  if (fd < 0 && mode == OpenMode::kReadWrite &&
      (errno == EROFS || errno == EACCES || errno == EPERM || errno == ETXTBSY)) {
    // A file the host lets us only read, though its DOS attribute allows writing (a medium
    // mounted read-only, another user's file): open it as DOS would, and let writes fail.
    writeError = errno;
    fd = ::open(place.Host.c_str(), O_RDONLY | common);
  }
  if (fd < 0) return {nullptr, errno == EISDIR ? EACCES : errno};
  PosixFile* file = new PosixFile(fd, writeError);
  OpenResult result{std::unique_ptr<DosFile>(file), 0};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {nullptr, errno};
  if (!S_ISREG(st.st_mode)) return {nullptr, EACCES};
  if (mode != OpenMode::kRead && (st.st_mode & S_IWUSR) == 0) return {nullptr, EACCES};
  ::fcntl(fd, F_SETFL, 0);  // clears O_NONBLOCK, the only status flag it was opened with
  return result;
}

OpenResult PosixDisk::Create(const DiskPath& path) {
  Place place;
  if (!Locate(path, place)) return {nullptr, ENOENT};
  if (!path.IsHost() && HasWildcard(place.Last)) return {nullptr, ENOENT};
  struct stat st {};
  if (::stat(place.Host.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0))
    return {nullptr, EACCES};
  int fd = ::open(place.Host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return {nullptr, errno == EISDIR ? EACCES : errno};
  return {std::make_unique<PosixFile>(fd, 0), 0};
}

int PosixDisk::Delete(const DiskPath& path) {
  Place place;
  if (!Locate(path, place)) return ENOENT;
  if (!path.IsHost() && HasWildcard(place.Last)) return ENOENT;
  struct stat st {};
  if (int err = place.Stat(st)) return err;
  if (S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return EACCES;
  return ::unlink(place.Host.c_str()) == 0 ? 0 : errno;
}

int PosixDisk::SetAttributes(const DiskPath& path, uint8_t attributes) {
  Place place;
  if (!Locate(path, place)) return ENOENT;
  if (!path.IsHost() && HasWildcard(place.Last)) return ENOENT;
  // The file itself, never a link: a link's target may lie anywhere.
  const int fd = ::open(place.Host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? EACCES : errno;
  struct stat st {};
  int err = ::fstat(fd, &st) == 0 ? 0 : errno;
  if (err == 0 && !S_ISREG(st.st_mode)) err = EACCES;
  mode_t mode = st.st_mode & 07777;
  mode = (attributes & attribute::kReadOnly) ? (mode & ~S_IWUSR) : (mode | S_IWUSR);
  if (err == 0 && mode != (st.st_mode & 07777) && ::fchmod(fd, mode) != 0) err = errno;
  ::close(fd);
  return err;
}

int PosixDisk::MakeDirectory(const DiskPath& path) {
  Place place;
  if (!Locate(path, place)) return ENOENT;
  if (!path.IsHost() && HasWildcard(place.Last)) return ENOENT;
  return ::mkdir(place.Host.c_str(), 0777) == 0 ? 0 : errno;
}

int PosixDisk::RemoveDirectory(const DiskPath& path) {
  Place place;
  if (!Locate(path, place)) return ENOENT;
  if (place.DriveRoot || place.Last == "." || place.Last == "..") return EACCES;
  return ::rmdir(place.Host.c_str()) == 0 ? 0 : errno;
}

int PosixDisk::Replace(const DiskPath& from, const DiskPath& to) {
  Place source, target;
  if (!Locate(from, source) || !Locate(to, target)) return ENOENT;
  struct stat old {};
  if (::stat(target.Host.c_str(), &old) == 0) {
    if (S_ISREG(old.st_mode) && (old.st_mode & S_IWUSR) == 0) return EACCES;
    // The new content keeps the permissions (and, where allowed, the owner) of the old.
    ::chmod(source.Host.c_str(), old.st_mode & 07777);
    struct stat fresh {};
    if (::stat(source.Host.c_str(), &fresh) == 0 && (fresh.st_uid != old.st_uid || fresh.st_gid != old.st_gid)) {
      if (::chown(source.Host.c_str(), old.st_uid, old.st_gid) == 0) ::chmod(source.Host.c_str(), old.st_mode & 07777);
    }
  }
  if (::rename(source.Host.c_str(), target.Host.c_str()) != 0) return errno;
  // The rename itself is made durable with the folder that holds the name.
  size_t slash = target.Host.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.Host.substr(0, slash);
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return 0;
}

ReplacementResult PosixDisk::BeginReplacement(const DiskPath& target, std::string_view tempName) {
  ReplacementResult result;
  Place place;
  result.AtTarget = true;
  if (!Locate(target, place) || (!target.IsHost() && HasWildcard(place.Last))) {
    result.Error = ENOENT;
    return result;
  }
  std::string host = place.Host;
  const bool seen = place.LastMissing || place.LastFound;  // no link to follow
  if (!seen && (result.Error = FollowLastLinks(host)) != 0) return result;
  const std::string folder = HostFolder(host);
  struct stat old {};
  bool exists = place.LastFound;
  if (exists) old = place.LastStat;
  else if (!place.LastMissing) exists = ::stat(host.c_str(), &old) == 0;
  const bool missing = place.LastMissing || (!exists && errno == ENOENT);
  if (exists && (!S_ISREG(old.st_mode) || (old.st_mode & S_IWUSR) == 0)) {
    result.Error = EACCES;
    return result;
  }
  result.AtTarget = false;
  // From its first byte the new file lets no one read it whom the old one did not let.
  const mode_t mode = exists ? old.st_mode & 07777 : 0666;
  // A file for a new name is made without one: nothing is left behind whatever ends the
  // program, and nothing needs removing. Where the host makes no such files, it is made as a
  // replacement is.
  if (tempName.empty() && missing) {
    if (int fd = OpenUnnamed(folder, mode); fd >= 0) {
      result.Name = DiskPath::Host(host);
      result.Unnamed = true;
      result.File = std::make_unique<PosixReplacement>(fd, host);
      return result;
    }
  }
  // From the file's making until it is registered for removal, no signal from outside may end
  // the program: it would leave the file behind.
  EndingSignalsHeld held;
  int fd = -1;
  if (tempName.empty()) {
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      result.Name = DiskPath::Host(folder + FreshName());
      fd = ::open(result.Name.Text().c_str(), kCreateNew, mode & 0777);
      if (fd < 0 && errno != EEXIST) break;
    }
  } else {
    result.Name = DiskPath::Host(folder + std::string(tempName));
    const char* name = result.Name.Text().c_str();
    struct stat there {};
    if (::lstat(name, &there) == 0) {
      const bool itself = exists && there.st_dev == old.st_dev && there.st_ino == old.st_ino;
      if (itself || S_ISDIR(there.st_mode) || (S_ISREG(there.st_mode) && (there.st_mode & S_IWUSR) == 0)) {
        result.Error = EACCES;
        return result;
      }
    }
    // Whatever stands under the name goes (a link is removed, never followed), and the file is
    // made anew: exclusively, so that nothing put there meanwhile is written through.
    for (int attempt = 0; attempt < 10 && fd < 0; ++attempt) {
      if (::unlink(name) != 0 && errno != ENOENT) break;
      fd = ::open(name, kCreateNew, mode & 0777);
      if (fd < 0 && errno != EEXIST) break;
    }
  }
  if (fd < 0) {
    result.Error = errno == EISDIR ? EACCES : errno;
    return result;
  }
  if (exists) TakeLooks(fd, old);
  result.File = std::make_unique<PosixReplacement>(fd, result.Name.Text(), host);
  return result;
}

StampResult PosixDisk::Stamp(const DiskPath& path) {
  Place place;
  if (!Locate(path, place)) return {{}, ENOENT};
  struct stat st {};
  if (int err = place.Stat(st)) return {{}, err};
  return {StampOf(st), 0};
}

std::optional<Disk::Room> PosixDisk::FreeRoom(const DiskPath& path) {
  std::optional<std::string> host = Resolve(path);
  if (!host) return std::nullopt;
  // The folder the path leads into, or the nearest one above it that is there.
  std::string at = *host;
  struct statvfs vfs {};
  while (::statvfs(at.c_str(), &vfs) != 0) {
    const size_t slash = at.rfind('/');
    if (slash == std::string::npos || slash == 0) return std::nullopt;
    at.resize(slash);
  }
  const uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
  return Room{static_cast<uint64_t>(vfs.f_bavail) * unit, unit != 0 ? unit : 1};
}

bool PosixDisk::SameFile(DosFile& file, const DiskPath& path) {
  auto* posix = dynamic_cast<PosixFile*>(&file);
  Place place;
  if (posix == nullptr || !Locate(path, place) || place.LastMissing) return false;
  struct stat open {
  }, named{};
  if (::fstat(posix->Fd(), &open) != 0 || place.Stat(named) != 0) return false;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool PosixDisk::FindFirst(const DiskPath& pattern, uint8_t attributes, DosSearch& search) {
  search = DosSearch{};
  const std::string& text = pattern.Text();
  std::string dirText(pattern.IsHost() ? std::string_view(text).substr(0, text.rfind('/') + 1) : DirectoryPart(text));
  std::string name = text.substr(dirText.size());
  if (name.empty()) return false;
  Place dir;
  if (!Locate(pattern.IsHost() ? DiskPath::Host(dirText) : DiskPath(dirText), dir)) return false;
  struct stat st {};
  if (::stat(dir.Host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;

  const uint8_t special = attribute::kHidden | attribute::kSystem | attribute::kDirectory;
  // In a drive, an entry that is a link leading out of its folder is missing.
  const int driveIndex = DriveIndex(dirText);
  const bool confined = !pattern.IsHost() && (driveIndex >= 0 || !hostRoot_.empty());
  auto leadsOut = [&](const ListedEntry& entry) {
    if (!confined || entry.Dos.HostName.empty() || !entry.Link) return false;
    return !LeadsInside(Join(dir.Host, entry.Host), RealRoot(driveIndex));
  };
  bool wildcard = HasWildcard(name);
  if (!wildcard && name != "." && name != "..") {
    // One name: only its own entry is looked at.
    Seen seen;
    std::string wanted = MatchName(index_, dir.Host, name, seen);
    ListedEntry entry;
    if (seen.Missing || !EntryOf(-1, dir.Host, wanted, {}, entry) || (entry.Dos.Attribute & special & ~attributes) != 0)
      return false;
    if (leadsOut(entry)) return false;
    entry.Dos.Name = index_.DosNameOf(dir.Host, wanted);
    if (entry.Dos.Name.empty()) return false;
    search.Pending.push_back(std::move(entry.Dos));
    return FindNext(search);
  }
  for (ListedEntry& entry : ListEntries(index_, dir.Host, dir.DriveRoot)) {
    if (wildcard ? !MatchesPattern(entry.Dos.Name, name) : entry.Host != name) continue;
    if ((entry.Dos.Attribute & special & ~attributes) != 0 || leadsOut(entry)) continue;
    search.Pending.push_back(std::move(entry.Dos));
  }
  return FindNext(search);
}

// Only entries the host does not know to be files are looked at, relative to the open folder.
std::vector<DosEntry> PosixDisk::FindDirectories(const DiskPath& folder) {
  std::vector<DosEntry> found;
  Place dir;
  if (!Locate(folder, dir)) return found;
  int fd = ::open(dir.Host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return found;
  // In a drive, a link that leads out of its folder is missing, as in a search.
  const int driveIndex = DriveIndex(folder.Text());
  const bool confined = !folder.IsHost() && (driveIndex >= 0 || !hostRoot_.empty());
  for (FolderIndex::Named& named : index_.List(dir.Host, FolderIndex::ListFor::kWalk)) {
    // A name with a leading "." is hidden, which a search for directories does not find.
    if (!named.MaybeFolder || named.Host[0] == '.') continue;
    struct stat st {};
    if (::fstatat(fd, named.Host.c_str(), &st, 0) != 0 || !S_ISDIR(st.st_mode)) continue;
    struct stat link {};
    if (confined && ::fstatat(fd, named.Host.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode) &&
        !LeadsInside(Join(dir.Host, named.Host), RealRoot(driveIndex)))
      continue;
    found.push_back(
        {std::move(named.Dos), AttributeOf(named.Host, st), 0, std::move(named.Host), st.st_dev, st.st_ino});
  }
  ::close(fd);
  std::sort(found.begin(), found.end(), [](const DosEntry& a, const DosEntry& b) { return a.Name < b.Name; });
  return found;
}

}  // namespace kolu::host
