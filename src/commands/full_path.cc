/*
 * Path helpers that do no disk access: one reads a drive letter, the other completes a path and
 * rebuilds it from its canonical names.
 */
#include "commands/full_path.h"

#include <vector>

#include "host/disk/current_drive.h"
#include "host/disk/dos_names.h"

namespace kolu::commands {
char DriveOf(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return 0;
  char c = static_cast<char>(path[0] & ~0x20);
  return c >= 'A' && c <= 'Z' ? c : 0;
}

std::string FullPath(const host::CurrentDrive& current, std::string_view path) {
  const std::string completed = current.Complete(path);
  std::string full = completed.substr(0, 2);
  std::vector<std::string> names = host::CanonicalPathNames(completed);
  // The root alone keeps a final "\"; other results end in a name.
  if (names.empty()) return full + "\\";
  for (const std::string& name : names) full += "\\" + name;
  return full;
}

}  // namespace kolu::commands
