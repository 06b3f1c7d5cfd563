#include "tools/undo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "host/disk/dos_names.h"
#include "host/disk/drive_map.h"
#include "host/disk/posix_disk.h"
#include "host/image/image_drives.h"
#include "host/image/image_file.h"
#include "host/text/charset.h"
#include "run/program_end.h"
#include "tools/disk_keys.h"

namespace kolu::tools {
namespace {

namespace fs = std::filesystem;
using host::DiskPath;
using run::Code;
using run::ExitCode;

constexpr std::string_view kUndoTempName = "KOLUUNDO.@@@";
/// How the folder disk names the new file of a replacement whose name it chooses.
constexpr std::string_view kFreshPrefix = ".kolu-new-";

// What the journal last says of a path: a change begun (and maybe not finished), the state a
// change left, or that the installation removed it.
struct LastState {
  enum class Kind { kChanging, kStamp, kGone } Now = Kind::kChanging;
  host::FileStamp Stamp;
};

// Lines for the terminal: names from the journal reach it as text only.
void Say(std::FILE* stream, const std::string& text) {
  const std::string shown = host::Utf8Shown(text, true);
  std::fwrite(shown.data(), 1, shown.size(), stream);
}

bool IsOrigin(const std::string& kind) {
  return kind == "new-file" || kind == "old-file" || kind == "new-folder" || kind == "old-folder" || kind == "old-link";
}

constexpr size_t kChunk = size_t{1} << 20;

// What the file holds now, against the saved content of an old-file record: kMissing when it
// cannot be read, kSame when it is byte for byte the saved content. Both are read a piece at a
// time, so that a large file is never held whole.
enum class Compared { kMissing, kSame, kDifferent };
Compared CompareWithSaved(host::Disk& disk, const DiskPath& path, int journal, const JournalRecord& record) {
  host::OpenResult file = disk.Open(path, host::OpenMode::kRead);
  if (!file.File) return Compared::kMissing;
  std::vector<char> now(kChunk), saved(kChunk);
  int64_t done = 0;
  for (;;) {
    host::IoResult got = file.File->Read(now.data(), now.size());
    if (!got.Ok()) return Compared::kMissing;
    if (got.Count == 0) return done == record.PayloadSize ? Compared::kSame : Compared::kDifferent;
    if (done + got.Count > record.PayloadSize) return Compared::kDifferent;
    if (ReadPayload(journal, record, done, saved.data(), static_cast<size_t>(got.Count)) != 0 ||
        std::memcmp(now.data(), saved.data(), static_cast<size_t>(got.Count)) != 0)
      return Compared::kDifferent;
    done += got.Count;
  }
}

// Puts the saved content back in one step: written beside the file, put on the disk, put in
// its place (through a link, which stays), so that an undo that is stopped leaves the file whole.
int Restore(host::Disk& disk, const DiskPath& path, int journal, const JournalRecord& record) {
  host::ReplacementResult out = disk.BeginReplacement(path, kUndoTempName);
  if (!out.File) return out.Error;
  host::DosFile& file = out.File->File();
  std::vector<char> buffer(kChunk);
  for (int64_t done = 0; done < record.PayloadSize;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(record.PayloadSize - done, kChunk));
    if (int err = ReadPayload(journal, record, done, buffer.data(), n)) return err;
    host::IoResult put = file.Write(buffer.data(), n);
    if (!put.Ok()) return put.Error;
    if (put.Count < static_cast<int64_t>(n)) return ENOSPC;
    done += static_cast<int64_t>(n);
  }
  if (int err = file.Sync()) return err;
  if (int err = out.File->Complete()) return err;
  return out.File->Place(true);
}

class Undoer {
 public:
  Undoer(host::Disk& disk, bool force, int journal) : disk_(disk), force_(force), journal_(journal) {}

  // Whether the path is now a symbolic link (on a host folder) that does not lead to the file
  // the installation left there: one planted since, which an undo never writes through.
  bool PlantedLink(const std::string& field, const DiskPath& path) {
    std::optional<std::string> host = disk_.Resolve(path);
    struct stat st {};
    if (!host || ::lstat(host->c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    auto it = last_.find(field);
    if (it == last_.end() || it->second.Now != LastState::Kind::kStamp) return true;
    return ::stat(host->c_str(), &st) != 0 || st.st_dev != it->second.Stamp.Device ||
           st.st_ino != it->second.Stamp.Inode;
  }

  void Line(const char* what, const DiskPath& path, const std::string& why = {}) {
    std::string label(what);
    label.resize(std::max<size_t>(label.size() + 2, 18), ' ');
    result_.Report += label + ShownPath(path) + (why.empty() ? "" : ": " + why) + "\n";
  }
  void Left(const DiskPath& path, const std::string& why) {
    Line("left", path, why);
    ++result_.Left;
  }

  // Whether the file is no longer as the installation left it.
  bool ChangedSince(const std::string& field, const DiskPath& path) {
    auto it = last_.find(field);
    if (it == last_.end() || it->second.Now == LastState::Kind::kChanging) return false;
    host::StampResult now = disk_.Stamp(path);
    if (it->second.Now == LastState::Kind::kGone) return now.Ok();
    if (!now.Ok()) return true;
    const host::FileStamp& then = it->second.Stamp;
    const bool image = (then.Device & host::image::kImageDeviceBit) != 0;
    if (!image && now.Stamp.Device == then.Device) return now.Stamp != then;
    // A disk image names its device, and counts its writes within a time step, anew in every
    // run: its entry, size and time of the last change are what stays.
    constexpr int64_t kSecond = 1000000000;
    return now.Stamp.Inode != then.Inode || now.Stamp.Size != then.Size ||
           now.Stamp.ModifiedNs / kSecond != then.ModifiedNs / kSecond;
  }
  bool GoneAtEnd(const std::string& field) {
    auto it = last_.find(field);
    return it != last_.end() && it->second.Now == LastState::Kind::kGone;
  }

  void Note(const JournalRecord& record) {
    if (record.Fields.empty()) return;
    const std::string& field = record.Fields[0];
    if (record.Kind == "stamp" && record.Fields.size() >= 5) {
      // A field that is no number gives a stamp no file has: the file counts as changed.
      LastState state{LastState::Kind::kStamp, {}};
      state.Stamp.Device = std::strtoull(record.Fields[1].c_str(), nullptr, 10);
      state.Stamp.Inode = std::strtoull(record.Fields[2].c_str(), nullptr, 10);
      state.Stamp.Size = std::strtoll(record.Fields[3].c_str(), nullptr, 10);
      state.Stamp.ModifiedNs = std::strtoll(record.Fields[4].c_str(), nullptr, 10);
      last_[field] = state;
    } else if (record.Kind == "gone") {
      last_[field] = {LastState::Kind::kGone, {}};
    } else if (record.Kind == "change" || record.Kind == "new-file" || record.Kind == "old-file") {
      last_[field] = {LastState::Kind::kChanging, {}};
    }
  }

  void Take(const JournalRecord& record) {
    const std::string& field = record.Fields[0];
    std::optional<DiskPath> decoded = DecodePath(field);
    if (!decoded) return;
    const DiskPath path = *decoded;
    const bool changed = ChangedSince(field, path);
    if (record.Kind == "new-file") {
      if (!disk_.Stamp(path).Ok()) {
        if (!GoneAtEnd(field)) Line("already gone", path);
        return;
      }
      if (changed && !force_) return Left(path, "made by the installation, changed since (--force removes it)");
      if (int err = disk_.Delete(path)) return Left(path, std::strerror(err));
      Line("removed", path);
    } else if (record.Kind == "old-file") {
      if (PlantedLink(field, path))
        return Left(path, "a link stands there that the installation did not write through; not followed");
      const Compared now = CompareWithSaved(disk_, path, journal_, record);
      if (now == Compared::kSame) {
        Line("already restored", path);
        return;
      }
      if (changed && !force_)
        return Left(path, "changed since the installation wrote it (--force puts the old content back)");
      if (int err = Restore(disk_, path, journal_, record)) return Left(path, std::strerror(err));
      Line(now == Compared::kDifferent ? "restored" : "put back", path);
    } else if (record.Kind == "old-link" && record.Fields.size() >= 2) {
      // A link the installation removed from under a temporary file's name: made again.
      std::optional<std::string> host = disk_.Resolve(path);
      struct stat st {};
      if (!host) return Left(path, "the link's place cannot be found");
      if (::lstat(host->c_str(), &st) == 0) {
        Line("already there", path);
        return;
      }
      if (::symlink(Unescape(record.Fields[1]).c_str(), host->c_str()) != 0) return Left(path, std::strerror(errno));
      Line("made link", path);
    } else if (record.Kind == "new-folder") {
      int err = disk_.RemoveDirectory(path);
      if (err == 0) Line("removed folder", path);
      else if (err == ENOENT && !GoneAtEnd(field)) Line("already gone", path);
      else if (err != ENOENT)
        Left(path, err == ENOTEMPTY || err == EEXIST ? "the folder is not empty" : std::strerror(err));
    } else if (record.Kind == "old-folder") {
      int err = disk_.MakeDirectory(path);
      if (err == 0) Line("made folder", path);
      else if (err == EEXIST) Line("already there", path);
      else Left(path, std::strerror(err));
    }
  }

  // A replacement that was stopped between making its new file and naming it in the journal:
  // the new file is looked for where the disk makes it, beside the target (through links).
  void TakeOrphan(const JournalRecord& record) {
    std::optional<DiskPath> target = DecodePath(record.Fields[0]);
    if (!target) return;
    std::optional<std::string> host = disk_.Resolve(*target);
    if (!host) return;
    std::error_code error;
    fs::path place = fs::weakly_canonical(fs::absolute(*host, error), error);
    if (error) return;
    const fs::path folder = place.parent_path();
    const std::string tempName = record.Fields.size() > 1 ? Unescape(record.Fields[1]) : std::string();
    std::vector<fs::path> orphans;
    if (!tempName.empty()) {
      if (fs::exists(folder / tempName, error)) orphans.push_back(folder / tempName);
    } else {
      for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.path().filename().string().starts_with(kFreshPrefix)) orphans.push_back(entry.path());
    }
    for (const fs::path& orphan : orphans) {
      const DiskPath path = DiskPath::Host(orphan.string());
      if (int err = disk_.Delete(path)) Left(path, std::strerror(err));
      else Line("removed", path);
    }
  }

  UndoResult result_;

 private:
  host::Disk& disk_;
  bool force_;
  int journal_;
  std::map<std::string, LastState> last_;
};

// The records that name an entry in their first field.
bool NamesEntry(const std::string& kind) {
  return IsOrigin(kind) || kind == "replacing" || kind == "change" || kind == "stamp" || kind == "gone";
}

// Why a DOS path of a record does not stay on its drive, or empty: it must start with a drive's
// "X:\\" and hold no "." or ".." name, no "/" and no NUL. (A drive the journal does not name
// had no folder in the run and has none in the undo: nothing is done there.)
std::string DosPathProblem(std::string_view path) {
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return "names no drive";
  const char letter = static_cast<char>(path[0] & ~0x20);
  if (letter < 'A' || letter > 'Z') return "names no drive";
  std::string name;
  const auto bad = [](const std::string& n) { return n == "." || n == ".."; };
  for (size_t i = 3; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\') {
      if (bad(name)) return "leads outside its drive (\"" + name + "\")";
      name.clear();
      continue;
    }
    const auto c = static_cast<uint8_t>(path[i]);
    if (c == '/' || c == 0) return "holds a byte no DOS path holds";
    name += path[i];
    // The second byte of a Shift-JIS character may be 5Ch and is no separator.
    if (host::IsSjisLead(c) && i + 1 < path.size()) name += path[++i];
  }
  return {};
}

// Whether the host path lies beneath `folder` (an absolute host folder) by its letters alone:
// it starts with the folder and holds no "." or ".." name and no NUL.
bool HostPathBeneath(std::string_view path, std::string_view folder) {
  if (folder.empty() || folder[0] != '/') return false;
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  const std::string prefix = folder == "/" ? "/" : std::string(folder) + "/";
  if (!path.starts_with(prefix) || path.size() == prefix.size()) return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view name = path.substr(start, slash - start);
    if (name == "." || name == ".." || name.find('\0') != std::string_view::npos) return false;
    start = slash + 1;
  }
  return true;
}

}  // namespace

std::string CheckJournal(const JournalContent& journal) {
  std::vector<std::string> folders;
  std::optional<DiskPath> text;
  for (const JournalRecord& record : journal.Records) {
    if (record.Kind == "drive" && record.Fields.size() >= 2 && record.Fields[0].size() == 1) {
      folders.push_back(Unescape(record.Fields[1]));
    } else if (record.Kind == "text" && !record.Fields.empty() && !text) {
      text = DecodePath(record.Fields[0]);
    }
  }
  // A host path is the text file's own, a file beside it (the new file that replaces it), or
  // one inside a drive's folder (the new file of a replacement there).
  if (text && text->IsHost()) {
    const std::string& path = text->Text();
    folders.push_back(path.substr(0, path.rfind('/') == 0 ? 1 : path.rfind('/')));
  }
  const auto hostPathAllowed = [&](const std::string& path) {
    if (text && text->IsHost() && path == text->Text()) return true;
    return std::any_of(folders.begin(), folders.end(), [&](const std::string& f) { return HostPathBeneath(path, f); });
  };
  for (const JournalRecord& record : journal.Records) {
    if (!NamesEntry(record.Kind)) continue;
    std::string why;
    const std::optional<DiskPath> path = record.Fields.empty() ? std::nullopt : DecodePath(record.Fields[0]);
    if (!path) why = "names no path";
    else if (path->IsHost() && !hostPathAllowed(path->Text()))
      why = "names a host path outside the drives and the text file's folder";
    else if (!path->IsHost()) why = DosPathProblem(path->Text());
    if (why.empty() && record.Kind == "replacing" && record.Fields.size() >= 2) {
      const std::string name = Unescape(record.Fields[1]);
      if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos || name == "." || name == "..")
        why = "gives a temporary name that is no name in its folder";
    }
    if (!why.empty()) {
      std::string shown = record.Kind;
      for (const std::string& field : record.Fields) shown += " " + field;
      return journal.Path + ": record " + std::to_string(record.Number) + " (" + shown + ") " + why +
             "; nothing was undone";
    }
  }
  return {};
}

UndoResult Undo(host::Disk& disk, const JournalContent& journal, bool force) {
  // The saved contents are read from the journal file as they are put back.
  const int fd = ::open(journal.Path.c_str(), O_RDONLY | O_CLOEXEC);
  Undoer undoer(disk, force, fd);
  for (const JournalRecord& record : journal.Records) undoer.Note(record);
  const std::vector<JournalRecord>& records = journal.Records;
  for (size_t i = records.size(); i-- > 0;) {
    const JournalRecord* it = &records[i];
    if (IsOrigin(it->Kind) && !it->Fields.empty()) undoer.Take(*it);
    // A replacement whose new file was never named, nor placed: the file may lie beside the
    // target. (One placed without a name of its own is followed by its target's own record.)
    if (it->Kind == "replacing" && !it->Fields.empty() &&
        (i + 1 == records.size() || (records[i + 1].Kind != "new-file" &&
                                     (records[i + 1].Fields.empty() || records[i + 1].Fields[0] != it->Fields[0]))))
      undoer.TakeOrphan(*it);
    // What a program changed went past the journal.
    if (it->Kind == "program" && !it->Fields.empty()) {
      std::string command;
      for (const std::string& field : it->Fields) command += (command.empty() ? "" : " ") + Unescape(field);
      undoer.result_.Report += "not undone        what the program " + command + " changed\n";
    }
  }
  if (fd >= 0) ::close(fd);
  return undoer.result_;
}

int RunUndo(const std::string& journalName, bool force) {
  JournalContent journal = ReadJournal(journalName);
  if (journal.Damaged) journal.Error += "; nothing was undone";
  // Every record is checked before the first step, so that a journal that would lead outside
  // the drives changes nothing at all.
  if (journal.Error.empty()) journal.Error = CheckJournal(journal);
  if (!journal.Error.empty()) {
    Say(stderr, "kolu: " + journal.Error + "\n");
    return Code(journal.Error.starts_with("cannot") ? ExitCode::kNoInput : ExitCode::kScriptError);
  }
  // The drives and the working directory of the installation.
  host::DriveFolders folders;
  std::string workingDirectory;
  std::optional<std::string> finished;
  for (const JournalRecord& record : journal.Records) {
    if (record.Kind == "drive" && record.Fields.size() >= 2 && record.Fields[0].size() == 1) {
      const int index = (record.Fields[0][0] & ~0x20) - 'A';
      if (index >= 0 && index < 26) folders[index] = Unescape(record.Fields[1]);
    } else if (record.Kind == "cwd" && !record.Fields.empty()) {
      workingDirectory = Unescape(record.Fields[0]);
    } else if (record.Kind == "finished") {
      finished = record.Fields.empty() ? "0" : record.Fields[0];
    }
  }
  if (!workingDirectory.empty() && ::chdir(workingDirectory.c_str()) != 0) {
    Say(stderr, "kolu: the installation's working directory " + workingDirectory + ": " + std::strerror(errno) + "\n");
    return Code(ExitCode::kNoInput);
  }
  // The drives as a run sets them up: an image file is served by its image, a folder by the
  // folder disk.
  host::image::ImageDrives images;
  if (std::string error = images.Open(folders); !error.empty()) {
    Say(stderr, error + "\n");
    return Code(ExitCode::kBadConfiguration);
  }
  // A drive whose folder is gone (moved, renamed) would make every step "already gone": the
  // undo names it and changes nothing.
  for (int drive = 0; drive < 26; ++drive) {
    std::error_code error;
    if (folders[drive].empty() || images.Drive(static_cast<char>('A' + drive)) != nullptr ||
        fs::is_directory(folders[drive], error))
      continue;
    Say(stderr, std::string("kolu: drive ") + static_cast<char>('A' + drive) + ": of the installation was " +
                    folders[drive] + ", which is missing or no folder now; nothing was undone\n");
    return Code(ExitCode::kBadConfiguration);
  }
  for (const std::string& notice : images.OpeningNotices()) std::fprintf(stderr, "%s\n", notice.c_str());
  host::PosixDisk folderDisk(folders);
  host::PosixDisk hostDisk(host::DriveFolders{});
  host::DriveMap drives(hostDisk);
  for (int drive = 0; drive < 26; ++drive) {
    if (host::Disk* image = images.Drive(static_cast<char>('A' + drive))) drives.Map(drive, image);
    else if (!folders[drive].empty()) drives.Map(drive, &folderDisk);
  }
  UndoResult result = Undo(drives, journal, force);
  // The images take the undo's changes.
  for (const std::string& failure : images.Commit()) {
    Say(stderr, failure + "\n");
    ++result.Left;
  }
  Say(stdout, result.Report);
  const std::string how = !finished          ? "the installation was stopped part-way"
                          : *finished == "0" ? "the installation had run to its end"
                                             : "the installation had ended with exit code " + *finished;
  const std::string left = result.Left == 0
                               ? "every change is taken back"
                               : std::to_string(result.Left) + (result.Left == 1 ? " change was left as it is"
                                                                                 : " changes were left as they are");
  std::printf("undo: %s; %s\n", how.c_str(), left.c_str());
  return result.Left == 0 ? 0 : 1;
}

}  // namespace kolu::tools
