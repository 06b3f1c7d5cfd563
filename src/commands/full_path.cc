#include "commands/full_path.h"

#include <vector>

#include "host/disk/current_drive.h"
#include "host/disk/dos_names.h"
#include "host/text/charset.h"

namespace kolu::commands {
namespace {

// The names of a path between its "\" and "/" (Shift-JIS aware), "." and ".." worked out.
std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> names;
  std::string name;
  auto flush = [&] {
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    name.clear();
  };
  for (size_t i = 0; i < path.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(path[i]);
    if (host::IsSjisLead(c) && i + 1 < path.size()) {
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

char DriveOf(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return 0;
  char c = static_cast<char>(path[0] & ~0x20);
  return c >= 'A' && c <= 'Z' ? c : 0;
}

std::string FullPath(const host::CurrentDrive& current, std::string_view path) {
  const std::string completed = current.Complete(path);
  std::string full = completed.substr(0, 2);
  std::vector<std::string> names = Components(std::string_view(completed).substr(2));
  if (names.empty()) return full + "\\";
  for (const std::string& name : names) full += "\\" + name;
  return full;
}

}  // namespace kolu::commands
