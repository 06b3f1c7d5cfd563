#include "host/disk/current_drive.h"

#include <cerrno>
#include <vector>

#include "host/disk/confine.h"
#include "host/disk/disk.h"
#include "host/disk/dos_names.h"
#include "host/text/charset.h"

namespace kolu::host {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The part of `path` below `folder` ("" for the folder itself), or false when it is not inside.
bool Below(const std::string& folder, const std::string& path, std::string& rest) {
  if (folder == "/") {
    rest = path.substr(1);
    return true;
  }
  if (path.compare(0, folder.size(), folder) != 0) return false;
  if (path.size() == folder.size()) {
    rest.clear();
    return true;
  }
  if (path[folder.size()] != '/') return false;
  rest = path.substr(folder.size() + 1);
  return true;
}

// A host path below a drive's folder as a DOS directory from the drive's root: each name in
// Shift-JIS where it has that form (the disk matches it back to the same entry), else as it is.
std::string DosDirectory(const std::string& rest) {
  std::string directory;
  size_t start = 0;
  while (start < rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    const std::string name = rest.substr(start, end - start);
    const std::string sjis = Utf8ToSjis(name);
    directory += '\\';
    directory += SjisToHostText(sjis) == name ? sjis : name;
    start = end + 1;
  }
  return directory.empty() ? "\\" : directory;
}

}  // namespace

StartingDrive ChooseStartingDrive(const std::array<std::string, kDriveCount>& folders,
                                  const std::string& workingDirectory, char givenLetter) {
  const std::string here = RealFolder(workingDirectory);
  StartingDrive start;
  if (IsLetter(givenLetter)) {
    start.Index = (givenLetter & ~0x20) - 'A';
    if (folders[start.Index].empty()) {
      start.StandIn = workingDirectory;
      return start;
    }
    std::string rest;
    if (!here.empty() && Below(RealFolder(folders[start.Index]), here, rest)) start.Directory = DosDirectory(rest);
    return start;
  }
  // The deepest mapped folder that holds the working directory.
  size_t deepest = 0;
  int found = -1;
  std::string foundRest;
  for (int i = 0; i < kDriveCount && !here.empty(); ++i) {
    const std::string folder = RealFolder(folders[i]);
    std::string rest;
    if (folder.empty() || !Below(folder, here, rest)) continue;
    if (found < 0 || folder.size() > deepest) {
      found = i;
      deepest = folder.size();
      foundRest = rest;
    }
  }
  if (found >= 0) {
    start.Index = found;
    start.Directory = DosDirectory(foundRest);
    return start;
  }
  for (int i = 0; i < kDriveCount; ++i) {
    if (!folders[i].empty()) continue;
    start.Index = i;
    start.StandIn = workingDirectory;
    return start;
  }
  return start;  // every letter mapped and none holds the working directory: A:'s root
}

void CurrentDrive::SetDirectory(int index, std::string_view directory) {
  std::string kept(1, '\\');
  bool separatorLast = true;
  for (size_t i = 0; i < directory.size(); ++i) {
    const char c = directory[i];
    if (IsSjisLead(static_cast<uint8_t>(c)) && i + 1 < directory.size()) {
      kept += c;
      kept += directory[++i];  // a second byte may be 5Ch and is no separator
      separatorLast = false;
    } else if (!IsSeparator(c)) {
      kept += c;
      separatorLast = false;
    } else if (!separatorLast) {
      kept += '\\';
      separatorLast = true;
    }
  }
  if (kept.size() > 1 && separatorLast) kept.pop_back();
  directories_.at(index) = std::move(kept);
}

std::string CurrentDrive::Complete(std::string_view dosPath) const {
  int index = index_;
  if (dosPath.size() >= 2 && dosPath[1] == ':' && IsLetter(dosPath[0])) {
    index = (dosPath[0] & ~0x20) - 'A';
    dosPath.remove_prefix(2);
  }
  std::string full;
  full += static_cast<char>('A' + index);
  full += ':';
  if (!dosPath.empty() && IsSeparator(dosPath[0])) {
    full += dosPath;
    return full;
  }
  const std::string& directory = directories_[index];
  full += directory;
  if (!dosPath.empty()) {
    if (directory.size() > 1) full += '\\';
    full += dosPath;
  }
  return full;
}

int ChangeDirectory(Disk& disk, CurrentDrive& current, std::string_view dosPath) {
  const std::string full = current.Complete(dosPath);
  const int index = (full[0] & ~0x20) - 'A';
  const std::vector<std::string> names = CanonicalPathNames(full);
  std::string directory;
  for (const std::string& part : names) directory += "\\" + part;
  const std::string root = full.substr(0, 2) + "\\";
  if (directory.empty()) {
    if (disk.Stamp(root).Error != 0) return ENOENT;
  } else {
    DosSearch search;
    if (!disk.FindFirst(full.substr(0, 2) + directory, attribute::kDirectory, search) ||
        (search.Found.Attribute & attribute::kDirectory) == 0)
      return ENOENT;
  }
  current.SetDirectory(index, directory);
  return 0;
}

bool ChangeDrive(Disk& disk, CurrentDrive& current, char letter) {
  if (!IsLetter(letter)) return false;
  const int index = (letter & ~0x20) - 'A';
  // A drive is there when its root is: Stamp answers for image drives too, which have no host path.
  if (disk.Stamp(std::string(1, static_cast<char>('A' + index)) + ":\\").Error != 0) return false;
  current.SetDrive(index);
  return true;
}

}  // namespace kolu::host
