#include "host/disk/disk_set.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <optional>

#include "host/disk/dos_names.h"
#include "host/text/charset.h"

namespace kolu::host {
namespace {

// A path as the report shows it: UTF-8, a control byte as \xNN, so that a name never acts on
// the terminal.
std::string AsText(const DiskPath& path) { return ControlsEscaped(path.Shown()); }

// True when `disk` holds what `path` names: an entry, or for a wildcard at least one match.
bool Holds(Disk& disk, const DiskPath& path) {
  if (HasWildcard(path.Text())) {
    DosSearch search;
    return disk.FindFirst(path, attribute::kAll, search);
  }
  return disk.Stamp(path).Ok();
}

// The folder that holds the last name of a DOS path ("A:\\DATA2\\NEW.DAT" is "A:\\DATA2"), or
// nothing when that is the drive's root, which every disk has. The path is whole, from the root.
std::optional<DiskPath> FolderOf(const DiskPath& path) {
  const std::string& text = path.Text();
  if (DriveIndex(text) < 0) return std::nullopt;
  std::vector<std::string> names;
  for (std::string& name : SplitPathNames(std::string_view(text).substr(2)))
    if (!name.empty()) names.push_back(std::move(name));
  if (names.size() <= 1) return std::nullopt;
  std::string folder = text.substr(0, 2);
  for (size_t i = 0; i + 1 < names.size(); ++i) folder += "\\" + names[i];
  return DiskPath(folder);
}

}  // namespace

bool DiskSet::Insert(size_t index) {
  if (index >= members_.size()) return false;
  inDrive_ = index;
  return true;
}

Disk& DiskSet::Holding(const DiskPath& path) {
  if (!path.IsHost()) ChangeFor(path, path);
  return In();
}

Disk& DiskSet::HoldingFolder(const DiskPath& path) {
  if (!path.IsHost())
    if (std::optional<DiskPath> folder = FolderOf(path)) ChangeFor(*folder, path);
  return In();
}

void DiskSet::ChangeFor(const DiskPath& probe, const DiskPath& path) {
  if (Holds(In(), probe)) return;
  size_t found = members_.size();
  for (size_t i = 0; i < members_.size(); ++i) {
    if (i == inDrive_ || !Holds(*members_[i].Serves, probe)) continue;
    // On two other disks the person would have to choose: the disk stays.
    if (found != members_.size()) return;
    found = i;
  }
  if (found == members_.size()) return;
  inDrive_ = found;
  if (notice_) notice_(std::string(1, letter_) + ": " + members_[found].Name + " in for " + AsText(path));
}

DiskSet* DiskSets::Of(char letter) const {
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (DiskSet* set : sets_)
    if (set->Letter() == upper) return set;
  return nullptr;
}

void DiskSets::Listen(std::function<void(const std::string&)> notice) {
  notice_ = std::move(notice);
  for (DiskSet* set : sets_) set->OnChange(notice_);
}

std::string DiskSets::Insert(char letter, size_t number) {
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  DiskSet* set = Of(upper);
  const std::string drive = std::string(1, upper) + ":";
  if (set == nullptr) return "drive " + drive + " holds no set of disks";
  if (number == 0 || !set->Insert(number - 1)) return "drive " + drive + " has no disk " + std::to_string(number);
  if (notice_) notice_(drive + " " + set->Members()[number - 1].Name + " in by hand");
  return {};
}

std::vector<std::string> SplitDiskSet(const std::string& text) {
  struct stat st {};
  if (text.find(',') == std::string::npos || ::stat(text.c_str(), &st) == 0) return {text};
  std::vector<std::string> disks;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!piece.empty()) disks.push_back(std::move(piece));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return disks;
}

std::string SetMemberName(const std::string& text) {
  std::string name = text;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  return AsText(DiskPath::Host(name));
}

}  // namespace kolu::host
