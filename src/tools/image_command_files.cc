// kolu-image ls, get, put, mkdir, rm, ren and attrib: the files of an image, through the image
// drive a run uses.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>

#include "host/disk/dos_names.h"
#include "host/image/image_file.h"
#include "host/signals/ending_signals.h"
#include "host/text/charset.h"
#include "tools/image_command.h"

namespace kolu::tools {
namespace {

using host::DiskPath;
using host::image::DirSlot;
using host::image::ImageDisk;
namespace attribute = host::attribute;

// The usage views lie over string literals, so their data() ends in a zero byte and can go
// straight to fputs.
constexpr std::string_view kLsUsage =
    "Usage: kolu-image ls [-l] [-R] FILE[:N] [PATH]\n"
    "Lists a folder of the image (the root when no PATH is given) in its directory's order;\n"
    "-l adds the attributes, the size and the DOS date, -R the folders below.\n";
constexpr std::string_view kGetUsage =
    "Usage: kolu-image get [-R] [-f] FILE[:N] PATH... HOSTPATH\n"
    "Copies files of the image out (-R: folders too) into the host folder HOSTPATH, or to the\n"
    "host file HOSTPATH for one file; -f replaces host files that exist.\n";
constexpr std::string_view kPutUsage =
    "Usage: kolu-image put [-R] [-f] FILE[:N] HOSTPATH... PATH\n"
    "Copies host files (-R: folders too) into the folder PATH of the image, or to the file PATH\n"
    "for one file; -f replaces files that exist. Host names are UTF-8 and become Shift-JIS 8.3\n"
    "names; a name DOS cannot store is refused. The image changes in one step, or not at all.\n";
constexpr std::string_view kMkdirUsage = "Usage: kolu-image mkdir FILE[:N] PATH...\nMakes folders on the image.\n";
constexpr std::string_view kRmUsage =
    "Usage: kolu-image rm [-R] [-f] FILE[:N] PATH...\n"
    "Removes files (wildcards allowed in the last name); -R removes folders with all they hold,\n"
    "-f read-only files too.\n";
constexpr std::string_view kRenUsage =
    "Usage: kolu-image ren FILE[:N] PATH NEWNAME\nGives a file or folder a new name in its folder.\n";
constexpr std::string_view kAttribUsage =
    "Usage: kolu-image attrib FILE[:N] [+R|-R] [+H|-H] [+S|-S] [+A|-A] PATH...\n"
    "Shows or changes the read-only, hidden, system and archive attributes.\n";

struct Entry {
  std::string Name;  // Shift-JIS
  DirSlot Slot;
};

bool IsDirectory(const DirSlot& slot) { return (slot.Attribute() & attribute::kDirectory) != 0; }

// The entries of a directory in the directory's order: no free slots, long-name pieces,
// volume labels, "." or "..".
std::vector<Entry> EntriesOf(ImageDisk& drive, uint32_t cluster) {
  std::vector<DirSlot> slots;
  std::vector<Entry> entries;
  if (drive.Filesystem().ReadDirectory(cluster, slots) != 0) return entries;
  for (const DirSlot& slot : slots) {
    if (slot.Bytes[0] == 0x00) break;
    // Passing over "." and ".." matters to the recursive callers: following them would lead back
    // to the folder itself or up to its parent.
    if (!slot.IsEntry() || slot.Bytes[0] == '.') continue;
    entries.push_back({host::image::FromShortName(slot.Name()), slot});
  }
  return entries;
}

// A DOS path with "\" between its names and one at its start.
std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
}

std::string Rooted(std::string path) {
  for (size_t i = 0; i < path.size(); ++i) {
    // The byte after a Shift-JIS lead byte belongs to the same character and is stepped over, not
    // read as a separator; a lead byte at the very end is left alone.
    if (host::IsSjisLead(static_cast<uint8_t>(path[i])) && i + 1 < path.size()) ++i;
    else if (path[i] == '/') path[i] = '\\';
  }
  if (path.empty() || path[0] != '\\') path.insert(0, "\\");
  return path;
}

// The DOS paths a typed path stands for: itself, or with wildcards in its last name every
// entry they match (in the directory's order). Empty after a line when it holds no match.
std::vector<std::string> Expand(ImageDisk& drive, const std::string& sjisPath) {
  // `folder` keeps its closing "\", so a found name can be appended as it is. A path without
  // wildcards comes back without a look at the image, and the caller's own look-up tells whether
  // it exists. Nothing is printed here: the caller words the empty result.
  const std::string path = Rooted(sjisPath);
  const std::string_view folder = host::DirectoryPart(path);
  const std::string last = path.substr(folder.size());
  if (!host::HasWildcard(last)) return {path};
  std::vector<std::string> found;
  DirSlot dir;
  bool root = false;
  if (drive.Lookup(DiskPath(std::string(folder)), dir, root) == 0 && IsDirectory(dir))
    for (const Entry& e : EntriesOf(drive, dir.FirstCluster()))
      if (host::MatchesPattern(e.Name, last)) found.push_back(std::string(folder) + e.Name);
  return found;
}

// The DOS date and time of an entry as text.
std::string DateOf(const DirSlot& slot) {
  // Both fields are little-endian. The date holds the years since 1980 in 7 bits, the month in 4
  // and the day in 5: 0x5A21 is 45, 1 and 1, shown as 2025-01-01. The time's low 5 bits, the
  // seconds, are not shown.
  const uint16_t time = slot.Bytes[22] | (slot.Bytes[23] << 8), date = slot.Bytes[24] | (slot.Bytes[25] << 8);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", 1980 + (date >> 9), (date >> 5) & 15, date & 31,
                time >> 11, (time >> 5) & 63);
  return text;
}

std::string Letters(uint8_t a) {
  // A letter keeps its place and a missing one stays "-", so the columns line up: read-only and
  // archive give "R--A".
  std::string s = "----";
  if (a & attribute::kReadOnly) s[0] = 'R';
  if (a & attribute::kHidden) s[1] = 'H';
  if (a & attribute::kSystem) s[2] = 'S';
  if (a & attribute::kArchive) s[3] = 'A';
  return s;
}

void ListFolder(ImageDisk& drive, uint32_t cluster, const std::string& path, bool longForm, bool recursive,
                std::string& out, int depth) {
  // The folder's own entries are written in full before the folders below are opened, so a
  // recursive listing comes out as one headed block per folder. `out` gathers the text through the
  // recursion.
  const std::vector<Entry> entries = EntriesOf(drive, cluster);
  if (recursive) out += Shown(path) + ":\n";
  for (const Entry& e : entries) {
    if (longForm) {
      char line[64];
      if (IsDirectory(e.Slot))
        std::snprintf(line, sizeof line, "%s  %10s  %s  ", Letters(e.Slot.Attribute()).c_str(), "<DIR>",
                      DateOf(e.Slot).c_str());
      else
        std::snprintf(line, sizeof line, "%s  %10u  %s  ", Letters(e.Slot.Attribute()).c_str(), e.Slot.Size(),
                      DateOf(e.Slot).c_str());
      out += line;
    }
    out += Shown(e.Name) + (IsDirectory(e.Slot) ? "\\" : "") + "\n";
  }
  if (!recursive || depth > 64) return;
  // Cluster 0 is the root for ReadDirectory, so a folder entry without a cluster is not followed;
  // it would list the root again below itself.
  for (const Entry& e : entries)
    if (IsDirectory(e.Slot) && e.Slot.FirstCluster() != 0) {
      out += "\n";
      ListFolder(drive, e.Slot.FirstCluster(), Joined(path, e.Name), longForm, recursive, out, depth + 1);
    }
}

// The host name of an image entry: its UTF-8 form, when it is one DOS could store and turns back
// into the same bytes.
std::optional<std::string> HostNameOf(const std::string& sjis) {
  // The name is tested in upper case, so one stored in small letters is not refused for that. The
  // way back to Shift-JIS catches bytes that the conversion changes, whose host name would no
  // longer lead back to the entry.
  if (!host::IsDosName(host::UpperDosName(sjis))) return std::nullopt;
  std::string utf8 = host::SjisToUtf8(sjis);
  std::optional<std::string> back = host::Utf8ToSjisWhole(utf8);
  if (!back || *back != sjis) return std::nullopt;
  return utf8;
}

bool HostIsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Copies out of the image and carries on after a fault: Fail counts it, the next entry is still
// tried, and ImageGet turns the count into the exit code. Folder and One call each other to go
// down a tree, and File does the copying.
struct Getter {
  ImageDisk& Drive;
  bool Recursive, Force;
  int Failures = 0;

  void Fail(const std::string& line) {
    Complain(line);
    ++Failures;
  }

  void File(const std::string& dos, const DirSlot& slot, const std::string& host) {
    struct stat st {};
    // lstat looks at the link itself, so a symbolic link at the target is no regular file and is
    // refused even with -f.
    if (::lstat(host.c_str(), &st) == 0 && (!Force || !S_ISREG(st.st_mode)))
      return Fail(host + ": exists" + std::string(S_ISREG(st.st_mode) ? " (-f replaces it)" : ""));
    host::OpenResult in = Drive.Open(DiskPath(dos), host::OpenMode::kRead);
    if (in.Error != 0) return Fail(Shown(dos) + ": " + DosError(in.Error));
    // The temporary file lies in the target's own folder, because rename cannot move a file to
    // another filesystem. For "out/A.TXT" it is "out/.A.TXT.kolu-image-" and six characters that
    // mkostemp chooses; without a "/" the folder is ".".
    const std::string folder = host.find('/') == std::string::npos ? "." : host.substr(0, host.rfind('/'));
    const std::string base = host.substr(host.rfind('/') + 1);
    std::string temporary = folder + "/." + base + ".kolu-image-XXXXXX";
    std::unique_ptr<host::RemovedAtSignal> removed;
    int fd = -1;
    {
      // A signal never leaves the half-written file behind.
      host::EndingSignalsHeld held;
      // Creating the file and registering its removal happen under one hold, so a signal cannot
      // fall between the two; `removed` is declared outside so that it outlives the block.
      fd = ::mkostemp(temporary.data(), O_CLOEXEC);
      if (fd >= 0) removed = std::make_unique<host::RemovedAtSignal>(temporary);
    }
    if (fd < 0) return Fail(host + ": " + std::strerror(errno));
    std::vector<char> buffer(1 << 16);
    int err = 0;
    for (;;) {
      host::IoResult got = in.File->Read(buffer.data(), buffer.size());
      if (got.Error != 0) err = EIO;
      if (got.Count <= 0) break;
      // write may take fewer bytes than asked, so the loop goes on from `done`. After EINTR it
      // tries again, and a count of 0 is treated as a full disk, or it would spin.
      for (int64_t done = 0; done < got.Count && err == 0;) {
        ssize_t n = ::write(fd, buffer.data() + done, static_cast<size_t>(got.Count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) err = n < 0 ? errno : ENOSPC;
        else done += n;
      }
      if (err != 0) break;
    }
    // The DOS date becomes the file's time; a read-only file keeps no write bits.
    const uint16_t time = slot.Bytes[22] | (slot.Bytes[23] << 8), date = slot.Bytes[24] | (slot.Bytes[25] << 8);
    std::tm local{};
    // tm_year counts from 1900, hence 80 for 1980, tm_mon from 0, and DOS keeps seconds in steps
    // of two. mktime reads the result as local time and brings odd fields into range: an entry
    // with date 0 becomes 30 November 1979.
    local.tm_year = 80 + (date >> 9), local.tm_mon = ((date >> 5) & 15) - 1, local.tm_mday = date & 31;
    local.tm_hour = time >> 11, local.tm_min = (time >> 5) & 63, local.tm_sec = (time & 31) * 2, local.tm_isdst = -1;
    const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
    // umask can only be read by setting it, so it is set and put back at once. mkostemp makes a
    // file that only its owner may use; with a umask of 022 the mode becomes 0644, or 0444 for a
    // read-only entry.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = (0666 & ~mask) & ((slot.Attribute() & attribute::kReadOnly) ? ~0222 : ~0);
    if (err == 0 && (::fchmod(fd, mode) != 0 || ::futimens(fd, times) != 0)) err = errno;
    // close can report a write that failed late, so it is checked before the rename. The target
    // name changes only when data, mode, time and close succeeded; otherwise the temporary file is
    // removed and an old target stays.
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(temporary.c_str(), host.c_str()) != 0) err = errno;
    if (err != 0) {
      ::unlink(temporary.c_str());
      Fail(host + ": " + std::strerror(err));
    }
  }

  void Folder(const std::string& dos, const DirSlot& slot, const std::string& host, int depth) {
    if (depth > 64) return Fail(Shown(dos) + ": folders nest too deep");
    // A folder that already exists is filled further, which lets two sources share it; files in it
    // still need -f to be replaced.
    if (::mkdir(host.c_str(), 0777) != 0 && !(errno == EEXIST && HostIsDirectory(host)))
      return Fail(host + ": " + std::strerror(errno));
    for (const Entry& e : EntriesOf(Drive, slot.FirstCluster())) One(Joined(dos, e.Name), e.Slot, host, depth + 1);
  }

  // One entry into the host folder `into`.
  void One(const std::string& dos, const DirSlot& slot, const std::string& into, int depth) {
    const std::string name = dos.substr(host::DirectoryPart(dos).size());
    std::optional<std::string> hostName = HostNameOf(name);
    if (!hostName) return Fail(Shown(dos) + ": the name has no host form");
    const std::string host = into + "/" + *hostName;
    if (IsDirectory(slot)) return Folder(dos, slot, host, depth);
    File(dos, slot, host);
  }
};

// What put does, checked whole before the image is written.
struct Putter {
  ImageDisk& Drive;
  bool Recursive, Force;
  // Without it, -f would let "a.txt" and "A.TXT" of one command overwrite each other, as both
  // become A.TXT.
  std::set<std::string> Made;  // the DOS paths this put made, to refuse two names that become one

  // The DOS name of a host name, or a line saying why there is none.
  static std::optional<std::string> DosNameOf(const std::string& hostName, std::string& why) {
    std::optional<std::string> sjis = host::Utf8ToSjisWhole(hostName);
    if (!sjis) {
      why = "a character of the name has no Shift-JIS form";
      return std::nullopt;
    }
    const std::string upper = host::UpperDosName(*sjis);
    if (!host::IsDosName(upper)) {
      why = "DOS cannot store the name (8.3, without blanks and \"+,;=[]*?)";
      return std::nullopt;
    }
    return upper;
  }

  int File(const std::string& hostPath, const std::string& dos) {
    if (Made.count(host::UpperDosName(dos))) {
      Complain(hostPath + ": another name put here becomes " + Shown(dos) + " too");
      return Exit(ImageExit::kData);
    }
    // The host file is opened and measured before the entry is made on the image, so an unreadable
    // source is told with the host's error and exit 66.
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      Complain(hostPath + ": " + std::strerror(errno));
      if (fd >= 0) ::close(fd);
      return Exit(ImageExit::kNoInput);
    }
    // A directory entry holds the size in 32 bits, which ends at 4294967295 bytes.
    if (st.st_size > 0xFFFFFFFFll) {
      ::close(fd);
      Complain(hostPath + ": larger than a DOS file can be");
      return Exit(ImageExit::kData);
    }
    // Without -f only a new file is made; with it an existing file is replaced, a folder never.
    host::OpenResult out = Force ? Drive.Create(DiskPath(dos)) : Drive.CreateNew(DiskPath(dos));
    if (out.Error != 0) {
      ::close(fd);
      // The error number does not say what holds the name, so a second look-up tells a folder from
      // a file; -f would not help with a folder.
      DirSlot slot;
      bool root = false;
      const bool folder = Drive.Lookup(DiskPath(dos), slot, root) == 0 && IsDirectory(slot);
      Complain(Shown(dos) + ": " +
               (folder                ? std::string("a folder of that name is on the image")
                : out.Error == EEXIST ? std::string("exists on the image (-f replaces it)")
                                      : DosError(out.Error)));
      return Exit(out.Error == ENOSPC ? ImageExit::kIo : ImageExit::kData);
    }
    std::vector<char> buffer(1 << 16);
    for (;;) {
      ssize_t n = ::read(fd, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        Complain(hostPath + ": " + std::strerror(errno));
        ::close(fd);
        return Exit(ImageExit::kIo);
      }
      if (n == 0) break;
      host::IoResult put = out.File->Write(buffer.data(), static_cast<size_t>(n));
      if (put.Count != n) {
        ::close(fd);
        Complain(Shown(dos) + ": the image is full");
        return Exit(ImageExit::kIo);
      }
    }
    ::close(fd);
    Made.insert(host::UpperDosName(dos));
    // The host file's time as the DOS date; without its owner-write bit it is read-only. Set
    // on the open file's entry, which the handle wrote last.
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    // Seven bits hold the year, 1980 to 2107, so an earlier or later year is moved to the nearest
    // end while month, day and time stay. 2024-03-15 gives 44, 3 and 15, packed as 0x586F;
    // 23:59:58 gives 23, 59 and 29, packed as 0xBF7D.
    const int year = std::clamp(local.tm_year + 1900, 1980, 2107);
    const uint16_t time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    const uint16_t date = static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    host::image::FileNode* node = host::image::NodeOfFile(*out.File);
    if (node == nullptr) return Exit(ImageExit::kIo);
    // The attribute byte is written whole, so hidden and system bits are not carried over from a
    // file that was replaced.
    node->Slot.Bytes[11] =
        static_cast<uint8_t>(attribute::kArchive | ((st.st_mode & S_IWUSR) ? 0 : attribute::kReadOnly));
    node->Slot.Bytes[22] = time & 0xFF, node->Slot.Bytes[23] = time >> 8;
    node->Slot.Bytes[24] = date & 0xFF, node->Slot.Bytes[25] = date >> 8;
    if (int err = node->Fs.WriteSlot(node->Slot)) {
      Complain(Shown(dos) + ": " + DosError(err));
      return Exit(ImageExit::kIo);
    }
    return 0;
  }

  int Folder(const std::string& hostPath, const std::string& dos, int depth) {
    if (depth > 64) {
      Complain(hostPath + ": folders nest deeper than DOS reaches");
      return Exit(ImageExit::kData);
    }
    DirSlot slot;
    bool root = false;
    // A folder already on the image is used as it is, so a tree can be merged into it; a file of
    // that name stops the put.
    if (Drive.Lookup(DiskPath(dos), slot, root) != 0) {
      if (int err = Drive.MakeDirectory(DiskPath(dos))) {
        Complain(Shown(dos) + ": " + DosError(err));
        return Exit(err == ENOSPC ? ImageExit::kIo : ImageExit::kData);
      }
    } else if (!IsDirectory(slot)) {
      Complain(Shown(dos) + ": a file of that name is on the image");
      return Exit(ImageExit::kData);
    }
    // The host lists a folder in no fixed order. Sorting the names first makes the entries go onto
    // the image in the same order on each run.
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(hostPath, ec))
      names.push_back(entry.path().filename().string());
    if (ec) {
      Complain(hostPath + ": " + ec.message());
      return Exit(ImageExit::kNoInput);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
      if (int exit = One(hostPath + "/" + name, dos, name, depth + 1)) return exit;
    return 0;
  }

  // The host entry under its own name into the DOS folder `into`.
  int One(const std::string& hostPath, const std::string& into, const std::string& hostName, int depth) {
    std::string why;
    std::optional<std::string> name = DosNameOf(hostName, why);
    if (!name) {
      Complain(hostPath + ": " + why);
      return Exit(ImageExit::kData);
    }
    return Placed(hostPath, Joined(into, *name), depth);
  }

  int Placed(const std::string& hostPath, const std::string& dos, int depth) {
    struct stat st {};
    // stat follows symbolic links, so a link is copied as what it points to, and a link that leads
    // back up its own tree is ended at the latest by the depth limit in Folder.
    if (::stat(hostPath.c_str(), &st) != 0) {
      Complain(hostPath + ": " + std::strerror(errno));
      return Exit(ImageExit::kNoInput);
    }
    if (S_ISDIR(st.st_mode)) {
      if (!Recursive) {
        Complain(hostPath + ": a folder (-R copies folders)");
        return Exit(ImageExit::kData);
      }
      return Folder(hostPath, dos, depth);
    }
    // Refused before File opens it: opening a FIFO would wait for a writer.
    if (!S_ISREG(st.st_mode)) {
      Complain(hostPath + ": not a regular file");
      return Exit(ImageExit::kData);
    }
    return File(hostPath, dos);
  }
};

// Closing slashes go first, so "games/" gives "games" and not an empty name. Without a "/", npos +
// 1 wraps to 0 and the whole path is the name.
std::string BaseName(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path.substr(path.rfind('/') + 1);
}

// Reads the image and the DOS paths after it; 0 or the exit code after a line.
int OpenWithPaths(const CommandWords& w, size_t from, size_t to, std::unique_ptr<ImageDisk>& drive,
                  std::vector<std::string>& paths) {
  // The caller must have checked the number of words, since Words[0] is read without a test. `to`
  // is exclusive, which lets get and put leave their host paths out.
  int exit = 0;
  drive = OpenDrive(w.Words[0], exit);
  if (!drive) return exit;
  for (size_t i = from; i < to; ++i) {
    std::optional<std::string> path = DosPathOf(w.Words[i]);
    if (!path) {
      Complain(w.Words[i] + ": a character has no Shift-JIS form");
      return Exit(ImageExit::kData);
    }
    paths.push_back(Rooted(*path));
  }
  return 0;
}

// Hands `each` every DOS path that the typed paths stand for, in order, with its entry and the
// look-up's error number (0 when found); stops at the first exit code `each` returns. A typed
// path that matches nothing ends it after a line: a change of the image is all or nothing.
template <typename Each>
int ForEachMatch(ImageDisk& drive, const std::vector<std::string>& paths, Each each) {
  for (const std::string& typed : paths) {
    // The matches are gathered before `each` sees the first one, so it may remove entries without
    // upsetting the listing. Later typed paths are looked up after the changes made for earlier
    // ones.
    const std::vector<std::string> found = Expand(drive, typed);
    if (found.empty()) {
      Complain(Shown(typed) + ": not found; the image is as it was");
      return Exit(ImageExit::kNoInput);
    }
    for (const std::string& dos : found) {
      DirSlot slot;
      bool root = false;
      const int err = drive.Lookup(DiskPath(dos), slot, root);
      if (int exit = each(dos, slot, root, err)) return exit;
    }
  }
  return 0;
}

}  // namespace

// ls [-l] [-R] FILE[:N] [PATH]
int ImageList(const std::vector<std::string>& args) {
  const CommandWords w = ReadWords(args, "lR", {}, {});
  if (w.Help) return std::fputs(kLsUsage.data(), stdout), 0;
  if (!w.Error.empty()) return UsageFault(w.Error, kLsUsage);
  if (w.Words.empty() || w.Words.size() > 2) return UsageFault("ls takes an image and a path", kLsUsage);
  std::unique_ptr<ImageDisk> drive;
  std::vector<std::string> paths;
  if (int exit = OpenWithPaths(w, 1, w.Words.size(), drive, paths)) return exit;
  const std::string path = paths.empty() ? "\\" : paths[0];
  DirSlot slot;
  bool root = false;
  if (int err = drive->Lookup(DiskPath(path), slot, root)) {
    Complain(Shown(path) + ": " + DosError(err));
    return Exit(ImageExit::kNoInput);
  }
  std::string out;
  if (!IsDirectory(slot)) {
    if (w.Has('l')) {
      char line[64];
      std::snprintf(line, sizeof line, "%s  %10u  %s  ", Letters(slot.Attribute()).c_str(), slot.Size(),
                    DateOf(slot).c_str());
      out += line;
    }
    out += Shown(host::image::FromShortName(slot.Name())) + "\n";
  } else {
    ListFolder(*drive, slot.FirstCluster(), path, w.Has('l'), w.Has('R'), out, 0);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

// get [-R] [-f] FILE[:N] PATH... HOSTPATH
int ImageGet(const std::vector<std::string>& args) {
  const CommandWords w = ReadWords(args, "Rf", {}, {});
  if (w.Help) return std::fputs(kGetUsage.data(), stdout), 0;
  if (!w.Error.empty()) return UsageFault(w.Error, kGetUsage);
  if (w.Words.size() < 3) return UsageFault("get takes an image, paths on it and a host path", kGetUsage);
  std::unique_ptr<ImageDisk> drive;
  std::vector<std::string> paths;
  // The last word is the host target and stays as typed; converting it to a DOS path would change
  // it.
  if (int exit = OpenWithPaths(w, 1, w.Words.size() - 1, drive, paths)) return exit;
  const std::string& target = w.Words.back();
  Getter get{*drive, w.Has('R'), w.Has('f')};
  std::vector<std::pair<std::string, DirSlot>> sources;
  for (const std::string& typed : paths) {
    const std::vector<std::string> found = Expand(*drive, typed);
    // Fail here does not end the run: sources that are found are still copied, and the exit code
    // becomes 1.
    if (found.empty()) get.Fail(Shown(typed) + ": not found");
    for (const std::string& dos : found) {
      DirSlot slot;
      bool root = false;
      if (int err = drive->Lookup(DiskPath(dos), slot, root)) {
        get.Fail(Shown(dos) + ": " + DosError(err));
        continue;
      }
      if (IsDirectory(slot) && !get.Recursive) {
        get.Fail(Shown(dos) + ": a folder (-R copies folders)");
        continue;
      }
      sources.emplace_back(dos, slot);
    }
  }
  if (HostIsDirectory(target)) {
    for (const auto& [dos, slot] : sources) {
      if (dos == "\\" || dos.back() == '\\') {
        // The root (or a folder named with its "\"): what it holds.
        for (const Entry& e : EntriesOf(*drive, slot.FirstCluster())) get.One(Joined(dos, e.Name), e.Slot, target, 1);
        continue;
      }
      get.One(dos, slot, target, 0);
    }
  } else if (sources.size() == 1 && paths.size() == 1) {
    // One typed path with one match may give the target its name, for a file or a folder. The
    // number of typed paths counts as well, so when "A.TXT B.TXT out" finds only A.TXT, it is not
    // written to a file called out.
    const auto& [dos, slot] = sources[0];
    if (IsDirectory(slot)) get.Folder(dos, slot, target, 0);
    else get.File(dos, slot, target);
  } else if (!sources.empty()) {
    get.Fail(target + ": not a folder");
  }
  return get.Failures == 0 ? 0 : Exit(ImageExit::kDamaged);
}

// put [-R] [-f] FILE[:N] HOSTPATH... PATH
int ImagePut(const std::vector<std::string>& args) {
  const CommandWords w = ReadWords(args, "Rf", {}, {});
  if (w.Help) return std::fputs(kPutUsage.data(), stdout), 0;
  if (!w.Error.empty()) return UsageFault(w.Error, kPutUsage);
  if (w.Words.size() < 3) return UsageFault("put takes an image, host paths and a path on it", kPutUsage);
  std::unique_ptr<ImageDisk> drive;
  std::vector<std::string> paths;
  if (int exit = OpenWithPaths(w, w.Words.size() - 1, w.Words.size(), drive, paths)) return exit;
  // Asked before the sources are read, so a read-only image is refused with its own reason instead
  // of an error from the first file.
  if (!drive->WriteRefusal().empty()) {
    Complain(w.Words[0] + ": the image can only be read: " + drive->WriteRefusal());
    return Exit(ImageExit::kData);
  }
  const std::string& target = paths[0];
  Putter put{*drive, w.Has('R'), w.Has('f'), {}};
  DirSlot slot;
  bool root = false;
  // Settled once before the loop: into a folder, a source keeps its own name; otherwise the last
  // part of the target is the new name for a single source.
  const bool intoFolder = drive->Lookup(DiskPath(target), slot, root) == 0 && IsDirectory(slot);
  const size_t sources = w.Words.size() - 2;
  if (!intoFolder && sources > 1) {
    Complain(Shown(target) + ": not a folder on the image");
    return Exit(ImageExit::kNoInput);
  }
  // Placed takes the target as it is, without DosNameOf, so a typed name is checked here.
  if (!intoFolder && !host::IsDosName(host::UpperDosName(target.substr(host::DirectoryPart(target).size())))) {
    Complain(Shown(target) + ": DOS cannot store the name (8.3, without blanks and \"+,;=[]*?)");
    return Exit(ImageExit::kData);
  }
  for (size_t i = 1; i <= sources; ++i) {
    const std::string& hostPath = w.Words[i];
    int exit = intoFolder ? put.One(hostPath, target, BaseName(hostPath), 0) : put.Placed(hostPath, target, 0);
    // The first fault returns before CommitDrive, so files put earlier in the loop are not
    // committed either.
    if (exit != 0) {
      Complain(w.Words[0] + ": nothing was put; the image is as it was");
      return exit;
    }
  }
  return CommitDrive(*drive);
}

// mkdir FILE[:N] PATH...
int ImageMakeDirectory(const std::vector<std::string>& args) {
  const CommandWords w = ReadWords(args, "", {}, {});
  if (w.Help) return std::fputs(kMkdirUsage.data(), stdout), 0;
  if (!w.Error.empty()) return UsageFault(w.Error, kMkdirUsage);
  if (w.Words.size() < 2) return UsageFault("mkdir takes an image and paths on it", kMkdirUsage);
  std::unique_ptr<ImageDisk> drive;
  std::vector<std::string> paths;
  if (int exit = OpenWithPaths(w, 1, w.Words.size(), drive, paths)) return exit;
  // The folders are made in the order typed, and CommitDrive is reached only when none failed, so
  // "A" and "A\B" can be made in one command.
  for (const std::string& path : paths)
    if (int err = drive->MakeDirectory(DiskPath(path))) {
      Complain(Shown(path) + ": " + DosError(err) + "; the image is as it was");
      return Exit(err == ENOENT ? ImageExit::kNoInput : ImageExit::kData);
    }
  return CommitDrive(*drive);
}

namespace {

// Removes what a folder holds before the folder itself and returns an errno value, 0 when done. A
// fault part of the way leaves changes on the drive, so the caller must then not commit.
int RemoveTree(ImageDisk& drive, const std::string& dos, bool force, int depth) {
  DirSlot slot;
  bool root = false;
  if (int err = drive.Lookup(DiskPath(dos), slot, root)) return err;
  // The root has no entry to remove, and the depth limit ends the recursion on a looping tree;
  // both are told as access denied.
  if (root || depth > 64) return EACCES;
  if (IsDirectory(slot)) {
    for (const Entry& e : EntriesOf(drive, slot.FirstCluster()))
      if (int err = RemoveTree(drive, Joined(dos, e.Name), force, depth + 1)) return err;
    return drive.RemoveDirectory(DiskPath(dos));
  }
  // The read-only bit is cleared first, in a step of its own, as Delete gets no word of `force`.
  if (force && (slot.Attribute() & attribute::kReadOnly))
    if (int err = drive.SetAttributes(DiskPath(dos), slot.Attribute() & ~attribute::kReadOnly)) return err;
  return drive.Delete(DiskPath(dos));
}

}  // namespace

// rm [-R] [-f] FILE[:N] PATH...
int ImageRemove(const std::vector<std::string>& args) {
  const CommandWords w = ReadWords(args, "Rf", {}, {});
  if (w.Help) return std::fputs(kRmUsage.data(), stdout), 0;
  if (!w.Error.empty()) return UsageFault(w.Error, kRmUsage);
  if (w.Words.size() < 2) return UsageFault("rm takes an image and paths on it", kRmUsage);
  std::unique_ptr<ImageDisk> drive;
  std::vector<std::string> paths;
  if (int exit = OpenWithPaths(w, 1, w.Words.size(), drive, paths)) return exit;
  const int exit = ForEachMatch(*drive, paths, [&](const std::string& dos, const DirSlot& slot, bool, int err) {
    if (err == 0 && IsDirectory(slot) && !w.Has('R')) {
      Complain(Shown(dos) + ": a folder (-R removes folders); the image is as it was");
      return Exit(ImageExit::kData);
    }
    if (err == 0) err = RemoveTree(*drive, dos, w.Has('f'), 0);
    if (err == 0) return 0;
    Complain(Shown(dos) + ": " + DosError(err) + (err == EACCES ? " (-f removes read-only files)" : "") +
             "; the image is as it was");
    return Exit(err == ENOENT ? ImageExit::kNoInput : ImageExit::kData);
  });
  return exit != 0 ? exit : CommitDrive(*drive);
}

// ren FILE[:N] PATH NEWNAME
int ImageRename(const std::vector<std::string>& args) {
  const CommandWords w = ReadWords(args, "", {}, {});
  if (w.Help) return std::fputs(kRenUsage.data(), stdout), 0;
  if (!w.Error.empty()) return UsageFault(w.Error, kRenUsage);
  if (w.Words.size() != 3) return UsageFault("ren takes an image, a path on it and a new name", kRenUsage);
  std::unique_ptr<ImageDisk> drive;
  std::vector<std::string> paths;
  if (int exit = OpenWithPaths(w, 1, 2, drive, paths)) return exit;
  // The new name does not go through OpenWithPaths, which would put a "\" in front of it.
  // DosNameOf is asked for its verdict, and its reason is dropped for the one line below.
  std::optional<std::string> name = DosPathOf(w.Words[2]);
  std::string why;
  if (!name || !host::DirectoryPart(*name).empty() || !Putter::DosNameOf(w.Words[2], why)) {
    Complain(w.Words[2] + ": not a name DOS can store in the folder");
    return Exit(ImageExit::kData);
  }
  if (int err = drive->Rename(DiskPath(paths[0]), host::UpperDosName(*name))) {
    Complain(err == EEXIST ? w.Words[2] + ": the name is taken in the folder" : Shown(paths[0]) + ": " + DosError(err));
    return Exit(err == ENOENT ? ImageExit::kNoInput : ImageExit::kData);
  }
  return CommitDrive(*drive);
}

// attrib FILE[:N] [+R|-R] [+H|-H] [+S|-S] [+A|-A] PATH...
int ImageAttributes(const std::vector<std::string>& args) {
  // Read by hand, not with ReadWords, which would take "-R" as an option and knows no "+" words.
  // The signed letters may stand anywhere among the words.
  uint8_t set = 0, clear = 0;
  std::vector<std::string> rest;
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") return std::fputs(kAttribUsage.data(), stdout), 0;
    // Words of another length give letter 0 and thus no bit, so a[0] below is read only for
    // two-character words. "+r" and "+R" mean the same.
    const char letter = a.size() == 2 ? static_cast<char>(std::toupper(static_cast<unsigned char>(a[1]))) : 0;
    const uint8_t bit = letter == 'R'   ? attribute::kReadOnly
                        : letter == 'H' ? attribute::kHidden
                        : letter == 'S' ? attribute::kSystem
                        : letter == 'A' ? attribute::kArchive
                                        : 0;
    if (bit != 0 && a[0] == '+') set |= bit;
    else if (bit != 0 && a[0] == '-') clear |= bit;
    else rest.push_back(a);
  }
  CommandWords w;
  w.Words = rest;
  if (w.Words.size() < 2) return UsageFault("attrib takes an image and paths on it", kAttribUsage);
  std::unique_ptr<ImageDisk> drive;
  std::vector<std::string> paths;
  if (int exit = OpenWithPaths(w, 1, w.Words.size(), drive, paths)) return exit;
  std::string out;
  const int exit = ForEachMatch(*drive, paths, [&](const std::string& dos, const DirSlot& slot, bool root, int err) {
    // `clear` is applied last and wins when a letter is given with both signs. After a failed
    // look-up the value is computed but not used.
    const auto attributes = static_cast<uint8_t>((slot.Attribute() | set) & ~clear);
    if (err == 0 && root) err = EACCES;
    if (err == 0 && (set | clear) != 0) err = drive->SetAttributes(DiskPath(dos), attributes);
    if (err != 0) {
      Complain(Shown(dos) + ": " + DosError(err) + "; the image is as it was");
      return Exit(err == ENOENT ? ImageExit::kNoInput : ImageExit::kData);
    }
    out += Letters(attributes) + "  " + Shown(dos) + "\n";
    return 0;
  });
  if (exit != 0) return exit;
  // With no change asked for, the lines are shown and nothing is committed.
  if ((set | clear) == 0) {
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
  }
  return CommitDrive(*drive);
}

}  // namespace kolu::tools
