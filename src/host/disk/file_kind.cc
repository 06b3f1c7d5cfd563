/*
 * Classifies a host path by its mode bits alone, without opening it.
 */
#include "host/disk/file_kind.h"

#include <sys/stat.h>

namespace kolu::host {

std::string_view SpecialFileKind(const char* hostPath) {
  struct stat st {};
  // stat follows symbolic links, so a link to a FIFO counts as one; any failure returns empty.
  if (::stat(hostPath, &st) != 0) return {};
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISCHR(st.st_mode)) return "a character device";
  if (S_ISBLK(st.st_mode)) return "a block device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return {};
}

}  // namespace kolu::host
