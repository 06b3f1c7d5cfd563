/*
 * Turns DOS paths into full ones and remembers a current directory for each drive from A to Z.
 * FullPath takes the drive from the path or the working place, puts the current directory before a
 * path that is not rooted, and lets Components resolve the names.
 */
#include "commands/working_place.h"

#include <vector>

#include "host/charset.h"
#include "host/disk/dos_names.h"

namespace kolu::commands {
namespace {

// The names of a path between its "\" and "/" (Shift-JIS aware), "." and ".." worked out.
std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> names;
  std::string name;
  auto flush = [&] {
    if (name == "..") {
      // A ".." at the root has nothing to remove and is dropped.
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    name.clear();
  };
  for (size_t i = 0; i < path.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(path[i]);
    if (host::IsSjisLead(c) && i + 1 < path.size()) {
      // Both bytes are taken together, since the second may be 5Ch, which would otherwise split
      // the name.
      name.append(path.substr(i++, 2));
    } else if (c == '\\' || c == '/') {
      flush();
    } else {
      name += static_cast<char>(c);
    }
  }
  flush();
  return names;
}

}  // namespace

std::string RememberedPlace::CurrentDirectory(char drive) const {
  if (drive < 'A' || drive > 'Z' || directories_[drive - 'A'].empty()) return "\\";
  return directories_[drive - 'A'];
}

void RememberedPlace::SetCurrentDirectory(char drive, std::string directory) {
  if (drive >= 'A' && drive <= 'Z') directories_[drive - 'A'] = std::move(directory);
}

char DriveOf(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return 0;
  // Clearing bit 20h makes a small letter a capital: 63h "c" becomes 43h "C".
  char c = static_cast<char>(path[0] & ~0x20);
  return c >= 'A' && c <= 'Z' ? c : 0;
}

std::string FullPath(const WorkingPlace& place, std::string_view path) {
  char drive = DriveOf(path);
  if (drive != 0) {
    path.remove_prefix(2);
  } else {
    drive = place.CurrentDrive();
    if (drive == 0) return std::string(path);
  }
  bool rooted = !path.empty() && (path[0] == '\\' || path[0] == '/');
  // With "\GAME\SUB" current on A, "a:..\X" joins to "\GAME\SUB\..\X" and ends as "A:\GAME\X".
  std::string joined = rooted ? std::string(path) : place.CurrentDirectory(drive) + "\\" + std::string(path);
  std::string full = {drive, ':'};
  std::vector<std::string> names = Components(joined);
  if (names.empty()) return full + "\\";
  for (const std::string& name : names) full += "\\" + name;
  return full;
}

}  // namespace kolu::commands
