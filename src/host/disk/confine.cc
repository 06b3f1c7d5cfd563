/*
 * Tests by realpath whether host paths stay in a folder: RealFolder resolves the folder first,
 * then LeadsInside climbs from a missing path to its nearest existing parent and compares that.
 */
#include "host/disk/confine.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace kolu::host {

std::string RealFolder(const std::string& folder) {
  if (folder.empty()) return {};
  char resolved[PATH_MAX];
  return realpath(folder.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

bool LeadsInside(const std::string& path, const std::string& realFolder) {
  if (realFolder.empty()) return false;
  std::string place = path;
  for (;;) {
    char resolved[PATH_MAX];
    if (realpath(place.c_str(), resolved) != nullptr) {
      const std::string real(resolved);
      // For "/etc", real[1] is 'e', so the separator test below would refuse it under the root.
      if (realFolder == "/") return true;
      // With "/a/b", "/a/bc" shares the prefix but has 'c' at index 4: outside.
      return real.compare(0, realFolder.size(), realFolder) == 0 &&
             (real.size() == realFolder.size() || real[realFolder.size()] == '/');
    }
    struct stat st {};
    if (lstat(place.c_str(), &st) == 0) return false;  // a link to nowhere, or one that cannot be followed
    // Not there yet: it would be made in its folder.
    while (place.size() > 1 && place.back() == '/') place.pop_back();
    const size_t slash = place.rfind('/');
    // A relative name without a slash lies in the working directory.
    if (slash == std::string::npos) place.assign(1, '.');
    else place.resize(slash == 0 ? 1 : slash);
  }
}

bool LinkLeadsOut(const std::string& path, const std::string& realFolder) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  return !LeadsInside(path, realFolder);
}

}  // namespace kolu::host
