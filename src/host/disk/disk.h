// The DOS services of the disk: files, directories and directory searches on the drives.
// Errors are the host's error numbers (errno values); the statements turn those they report
// into the numbered I/O error report.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolu::host {

/// DOS attribute bits of a directory entry.
namespace attribute {
inline constexpr uint8_t kReadOnly = 0x01;
inline constexpr uint8_t kHidden = 0x02;
inline constexpr uint8_t kSystem = 0x04;
inline constexpr uint8_t kVolume = 0x08;
inline constexpr uint8_t kDirectory = 0x10;
inline constexpr uint8_t kArchive = 0x20;
/// A search attribute that finds every kind of entry.
inline constexpr uint8_t kAll = 0xFF;
}  // namespace attribute

/// A path as the program names it. A DOS path comes from a script: Shift-JIS, a drive letter
/// ("A:") or none, "\" or "/" between names, letters of any case. A host path is one of the two
/// command-line names, or a name made from them, used as it stands.
class DiskPath {
 public:
  DiskPath(std::string_view dosPath) : text_(dosPath) {}    // NOLINT: DOS paths are the rule
  DiskPath(const std::string& dosPath) : text_(dosPath) {}  // NOLINT
  DiskPath(const char* dosPath) : text_(dosPath) {}         // NOLINT
  static DiskPath Host(std::string_view hostPath) {
    DiskPath path(hostPath);
    path.host_ = true;
    return path;
  }
  /// A name from the command line: a host path, unless it begins with a drive letter and a
  /// colon as a PC-98 user writes it ("A:\INSTALL.SCR", "C:CONFIG.SYS"): then a DOS path, its
  /// UTF-8 turned into the Shift-JIS a script would write.
  static DiskPath CommandLine(std::string_view name);
  const std::string& Text() const { return text_; }
  bool IsHost() const { return host_; }
  /// The path in UTF-8, as messages show it.
  std::string Shown() const;
  bool operator==(const DiskPath&) const = default;

 private:
  std::string text_;
  bool host_ = false;
};

/// An entry as it was, or is: nothing, a file of `Size` bytes, or a folder.
struct EntryState {
  enum class Kind : uint8_t { kAbsent, kFile, kFolder };
  Kind What = Kind::kAbsent;
  int64_t Size = 0;
};

/// A path as the host resolves it, with what its entry is there.
struct ResolvedEntry {
  std::string Host;
  EntryState State;
};

/// The state of the entry that a host path names, as the host says it now (through links).
EntryState HostEntryState(const std::string& hostPath);

/// How a file is opened (DOS function 3Dh access modes).
enum class OpenMode : uint8_t { kRead = 0, kWrite = 1, kReadWrite = 2 };

enum class SeekFrom : uint8_t { kStart = 0, kCurrent = 1, kEnd = 2 };

/// A byte count or a file position, or the host error number of a failure.
struct IoResult {
  int64_t Count = 0;
  int Error = 0;
  bool Ok() const { return Error == 0; }
};

/// The result of copying one file's data into another.
struct CopyResult {
  int64_t Count = 0;
  int Error = 0;
  /// The error came from writing (else from reading).
  bool InWrite = false;
};

/// What tells one state of a file from another: its identity on its disk, its size and the time
/// of its last change. A reader that keeps what it has read compares stamps to know whether the
/// file is still the one it read.
struct FileStamp {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  int64_t Size = -1;
  int64_t ModifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

/// A file's stamp, or the host error number of a failure.
struct StampResult {
  FileStamp Stamp;
  int Error = 0;
  /// The open file has no name left on its disk: it was removed, or replaced under its name.
  bool Unlinked = false;
  bool Ok() const { return Error == 0; }
};

class Disk;

/// An open file (a DOS handle). The destructor closes a handle that is still open.
class DosFile {
 public:
  virtual ~DosFile() = default;
  /// Reads up to `size` bytes; a Count of 0 is the end of the file.
  virtual IoResult Read(char* buffer, size_t size) = 0;
  /// Writes `size` bytes. A full disk (or a file-size limit) is not an error: the Count is then
  /// below `size`, as DOS reports it.
  virtual IoResult Write(const char* buffer, size_t size) = 0;
  /// Reads up to `size` bytes from `offset` on, leaving the file pointer where it is (for a
  /// reader that keeps its own position); a Count of 0 is the end of the file.
  virtual IoResult ReadAt(int64_t offset, char* buffer, size_t size) = 0;
  /// The open file's stamp, and whether it still has a name on its disk.
  virtual StampResult Stamp() = 0;
  /// Moves the file pointer; the Count is the new position from the start.
  virtual IoResult Seek(int64_t offset, SeekFrom from) = 0;
  /// Cuts the file at the file pointer (DOS: a write of 0 bytes).
  virtual int Truncate() = 0;
  /// Copies everything from this file's pointer on into `destination` at its pointer, as
  /// repeated reads and writes would: it stops without an error when the destination's disk
  /// takes fewer bytes than were read.
  virtual CopyResult CopyTo(DosFile& destination) = 0;
  /// Puts the file's data on the disk (not only into the host's cache).
  virtual int Sync() = 0;
  /// Closes the handle; the error of closing, or 0.
  virtual int Close() = 0;
  /// The file this one wraps, when the decorator `layer` made it around a file of the disk
  /// below (host/disk/disk_decorator.h); else null. Each layer unwraps only its own files, so
  /// that every disk and file is handed the files of its own kind.
  virtual DosFile* Unwrap(const Disk& /*layer*/) { return nullptr; }
};

/// Copies from `from`'s pointer on into `to` by reads and writes through a buffer of
/// `bufferSize` bytes, as DosFile::CopyTo promises; `result` holds what the caller copied
/// already by other means.
CopyResult CopyThroughBuffer(DosFile& from, DosFile& to, size_t bufferSize, CopyResult result = {});

struct OpenResult {
  std::unique_ptr<DosFile> File;
  int Error = 0;
};

/// One entry of a directory search, as the DOS search record gives it.
struct DosEntry {
  std::string Name;  ///< the DOS name, upper case, 8.3 (see host/dos_names.h)
  uint8_t Attribute = 0;
  uint32_t Size = 0;
  /// The host's own name of the entry (empty for "." and ".."), so that a walk over a tree can
  /// go on with host paths without matching every DOS name again.
  std::string HostName = {};
  /// The host's identity of the entry (device and inode, 0 for "." and ".."): host folders can
  /// be reached twice through links, which a walk over a tree must notice.
  uint64_t Device = 0;
  uint64_t Inode = 0;
};

/// The state of one directory search (find-first, then find-next). Each search has its own,
/// so searches may nest.
struct DosSearch {
  DosEntry Found;  ///< the entry the last successful find delivered
  std::vector<DosEntry> Pending;
  size_t Next = 0;
};

/// Delivers the next entry of a search into `search.Found` (DOS function 4Fh); false at its end.
inline bool FindNext(DosSearch& search) {
  if (search.Next >= search.Pending.size()) return false;
  search.Found = search.Pending[search.Next++];
  return true;
}

/// A new file written beside the one it is to replace, under a name of its own, and put in the
/// replaced file's place in one step once it is whole: the replaced name holds the old or the
/// new content at every instant. Until it is placed the new file is removed again on every
/// way out: the destructor, and on a host folder a signal that ends the program.
class Replacement {
 public:
  virtual ~Replacement() = default;
  /// The new file, open for writing.
  virtual DosFile& File() = 0;
  /// The new file's own name (the I/O error report names it while it is written).
  virtual const DiskPath& Name() const = 0;
  /// Closes the new file once it is written whole; the error, or 0. (A file that must outlive
  /// a crash of the host is put on the disk first, with File().Sync().)
  virtual int Complete() = 0;
  /// Puts the completed new file in the place of the replaced one; the error, or 0. `lasting`:
  /// the change of names is put on the disk as well, to outlive a crash of the host.
  virtual int Place(bool lasting) = 0;
};

struct ReplacementResult {
  std::unique_ptr<Replacement> File;
  int Error = 0;
  /// The new file's name, also when it could not be made.
  DiskPath Name = DiskPath::Host("");
  /// The new file has no name of its own: it takes the target's, which nothing stood under, when
  /// it is placed, and needs no removing before (Name is the target's).
  bool Unnamed = false;
  /// The error is the replaced file's (a read-only file, a directory, a bad path), not the new
  /// file's.
  bool AtTarget = false;
};

/// Drives, files and directories. A run's disk is a drive map (host/disk/drive_map.h) that
/// finds a path without a drive letter on the current drive and hands each path to the disk
/// serving its drive: the folder disk, or the image disk of a drive that names an image.
///
/// On the host folders (host/disk/posix_disk.h): a drive letter stands for the folder given for
/// it (--drive, KOLU_DRIVE_x) (or the working directory, standing in for the current drive),
/// and a drive without one is a missing drive. Every name of a DOS path matches an existing
/// entry without regard to letter case (its DOS name matches too), a new name is made as
/// written (Shift-JIS as UTF-8), ".." never climbs above the drive's folder, and a link that
/// leads out of the folder is missing.
/// Attributes: a file whose owner-write bit is clear is read-only, whoever runs the program; a
/// folder is 10h; names beginning with "." are hidden; other kinds of file are system files.
class Disk {
 public:
  virtual ~Disk() = default;

  /// The host path the path stands for, or nothing when its drive is not mapped or it leads
  /// out of its drive.
  virtual std::optional<std::string> Resolve(const DiskPath& path) = 0;
  /// Resolve, with the entry's state, for a change of the same path that the caller makes
  /// next, with no other call of the disk between: the disk may take that change's look-up of
  /// the path from this one. Nothing where Resolve gives nothing.
  virtual std::optional<ResolvedEntry> ResolveForChange(const DiskPath& path);
  /// Opens an existing file (function 3Dh). Fails for a missing file, a directory, a read-only
  /// file opened for writing, a wildcard name and a bad path. A writable file on a medium the
  /// host lets us only read is opened all the same; writing to it then fails.
  virtual OpenResult Open(const DiskPath& path, OpenMode mode) = 0;
  /// Creates a file, or cuts an existing one to length 0 (function 3Ch). Fails for a directory,
  /// a read-only file, a wildcard name and a bad path.
  virtual OpenResult Create(const DiskPath& path) = 0;
  /// Deletes a file (function 41h); a read-only file or a directory is refused.
  virtual int Delete(const DiskPath& path) = 0;
  /// Makes a directory (function 39h).
  virtual int MakeDirectory(const DiskPath& path) = 0;
  /// Removes an empty directory (function 3Ah); a drive's root, "." and ".." are refused.
  virtual int RemoveDirectory(const DiskPath& path) = 0;
  /// Puts `from` in the place of `to` in one step, so that `to` holds either its old or its new
  /// content at every instant; `from` takes the permission bits of the file it replaces. A
  /// read-only `to` is refused.
  virtual int Replace(const DiskPath& from, const DiskPath& to) = 0;
  /// Starts a replacement of the file `target` names: a new, empty file beside it, made under
  /// `tempName` (an existing entry of that name is replaced by it, a read-only one refused) or,
  /// when `tempName` is empty, under a fresh name of the disk's choosing. The new file never
  /// comes about through a link: it is created exclusively. On a host folder it has the
  /// permission bits and, where allowed, the owner of the file it replaces from its first
  /// byte; when `target` is a symbolic link, the file the link leads to is replaced and the
  /// link kept. Refused like Create for a directory, a read-only target and a bad path, and
  /// for a `tempName` that names the target itself.
  virtual ReplacementResult BeginReplacement(const DiskPath& target, std::string_view tempName);
  /// The stamp of the file or directory the path names, without opening it (the change check
  /// of a reader that keeps a file open). Fails for a missing entry and a bad path.
  virtual StampResult Stamp(const DiskPath& path) = 0;
  /// The room left on the disk that holds `path`: free bytes, and the unit a file takes room
  /// in (a cluster, a block). Nothing when the disk cannot tell.
  struct Room {
    uint64_t FreeBytes = 0;
    uint64_t Unit = 1;
  };
  virtual std::optional<Room> FreeRoom(const DiskPath& path) {
    (void)path;
    return std::nullopt;
  }
  /// True when the path names the very file that is open as `file`.
  virtual bool SameFile(DosFile& file, const DiskPath& path) = 0;
  /// True when the drive of the path can only be read (a CD-ROM, a write-protected image): every
  /// change there fails with EROFS, as on a write-protected disk. A tool that stands in for
  /// the disk's changes (the dry run) asks it to refuse the same.
  virtual bool ReadOnlyMedium(const DiskPath& path) {
    (void)path;
    return false;
  }
  /// Starts a directory search (function 4Eh). The last name of the pattern may hold "*" and
  /// "?"; entries come in name order, "." and ".." first except in a drive's root. Hidden,
  /// system and directory entries are found only when `attributes` holds their bits. Delivers
  /// the first entry into `search.Found`; false when nothing is found.
  virtual bool FindFirst(const DiskPath& pattern, uint8_t attributes, DosSearch& search) = 0;
  /// Sets a file's read-only, hidden, system and archive bits (function 4301h); a directory is
  /// refused. A folder drive keeps only the read-only bit (the owner-write bit, cleared for
  /// read-only); the others change nothing there. ENOSYS where attributes cannot be set.
  virtual int SetAttributes(const DiskPath& path, uint8_t attributes) {
    (void)path, (void)attributes;
    return 38;  // ENOSYS
  }
  /// The volume label of the drive the path is on (its root's volume entry), empty when it has
  /// none. ENOSYS for a drive that keeps no label (a folder).
  virtual int VolumeLabel(const DiskPath& drive, std::string& label) {
    (void)drive;
    label.clear();
    return 38;  // ENOSYS
  }
  /// Gives the drive the path is on the label (at most 11 bytes, stored as given); an empty
  /// label takes it away. ENOSYS for a drive that keeps no label.
  virtual int SetVolumeLabel(const DiskPath& drive, std::string_view label) {
    (void)drive, (void)label;
    return 38;  // ENOSYS
  }
  /// The directories that a search of the folder for "*.*" with the directory attribute finds,
  /// in its order, but "." and "..": for a walk over a tree, which needs nothing of the files.
  virtual std::vector<DosEntry> FindDirectories(const DiskPath& folder) {
    std::string pattern = folder.Text();
    const char separator = folder.IsHost() ? '/' : '\\';
    if (!pattern.empty() && pattern.back() != '/' && pattern.back() != '\\') pattern += separator;
    pattern += "*.*";
    std::vector<DosEntry> found;
    DosSearch search;
    if (!FindFirst(folder.IsHost() ? DiskPath::Host(pattern) : DiskPath(pattern), attribute::kDirectory, search))
      return found;
    do {
      if ((search.Found.Attribute & attribute::kDirectory) && search.Found.Name != "." && search.Found.Name != "..")
        found.push_back(std::move(search.Found));
    } while (FindNext(search));
    return found;
  }
};

}  // namespace kolu::host
