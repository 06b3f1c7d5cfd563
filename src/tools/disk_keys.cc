/*
 * Brings the spellings of a path down to one key and takes paths apart into folder and last name.
 * PathKey builds on the host path where the disk can resolve one and on the DOS names otherwise;
 * ParentKey climbs such keys, while ParentPath and LastName work on paths as they are spelled.
 * EntryOf uses the same pieces to look up one directory entry. No state is kept, but a relative
 * host path depends on the working directory at the time of the call.
 */
#include "tools/disk_keys.h"

#include <unistd.h>

#include <vector>

#include "host/disk/dos_names.h"
#include "host/text/charset.h"

namespace kolu::tools {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

// Works on the text alone, so the path need not exist and symbolic links are not followed. From
// /home, a/./b/../c becomes /home/a/c.
std::string AbsoluteHostPath(const std::string& path) {
  std::string whole = path;
  if (whole.empty() || whole[0] != '/') {
    char buffer[4096];
    const char* cwd = ::getcwd(buffer, sizeof buffer);
    whole = std::string(cwd != nullptr ? cwd : ".") + "/" + whole;
  }
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= whole.size()) {
    size_t slash = whole.find('/', start);
    if (slash == std::string::npos) slash = whole.size();
    std::string name = whole.substr(start, slash - start);
    if (name == "..") {
      // A ".." above the root is dropped: /../a gives /a.
      if (!parts.empty()) parts.pop_back();
    } else if (!name.empty() && name != ".") {
      parts.push_back(name);
    }
    start = slash + 1;
  }
  std::string out;
  for (const std::string& name : parts) out += "/" + name;
  return out.empty() ? "/" : out;
}

std::string PathKey(host::Disk& disk, const host::DiskPath& path) {
  if (std::optional<std::string> host = disk.Resolve(path)) return host::UpperAscii(AbsoluteHostPath(*host));
  // A disk without host paths (a disk image): the DOS path, cleaned up, stands for itself.
  const std::string& text = path.Text();
  const int drive = host::DriveIndex(text);
  // The names APP and X.TXT on drive A give A:/APP/X.TXT; without a letter the key starts with
  // DOS: and cannot equal that of a drive.
  std::string key = drive >= 0 ? std::string(1, static_cast<char>('A' + drive)) + ":" : std::string("DOS:");
  for (const std::string& name : host::CanonicalPathNames(text)) key += "/" + host::UpperDosName(name);
  return key;
}

// A:/APP gives A:, and A: gives an empty key. The key / gives itself, so a loop that climbs by
// this must stop there as well as at empty.
std::string ParentKey(const std::string& key) {
  const size_t slash = key.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : key.substr(0, slash);
}

std::optional<host::DiskPath> ParentPath(const host::DiskPath& path) {
  const std::string& text = path.Text();
  if (path.IsHost()) {
    std::string trimmed = text;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    // A bare host name lies in the working directory.
    if (slash == std::string::npos) return host::DiskPath::Host(".");
    return host::DiskPath::Host(slash == 0 ? "/" : trimmed.substr(0, slash));
  }
  std::string trimmed = text;
  while (!trimmed.empty() && IsSeparator(trimmed.back())) trimmed.pop_back();
  if (trimmed.empty() || (trimmed.size() == 2 && host::DriveIndex(trimmed) >= 0)) return std::nullopt;
  std::string dir(host::DirectoryPart(trimmed));
  if (dir.empty()) return std::nullopt;
  // A: alone would mean the drive's current folder, so the separator is put back to name its root.
  if (dir.size() == 2 && dir[1] == ':') return host::DiskPath(dir + "\\");
  return host::DiskPath(dir);
}

std::string LastName(const host::DiskPath& path) {
  const std::string& text = path.Text();
  if (path.IsHost()) {
    std::string trimmed = text;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    // Without a slash, npos + 1 wraps to 0 and the whole text is the name.
    return trimmed.substr(trimmed.rfind('/') + 1);
  }
  std::vector<std::string> parts = host::CanonicalPathNames(text);
  return parts.empty() ? std::string() : parts.back();
}

std::optional<host::DosEntry> EntryOf(host::Disk& disk, const host::DiskPath& path) {
  // Checked first because the root, "." and ".." are answered below without a search, which would
  // otherwise report them even where they do not exist.
  if (!disk.Stamp(path).Ok()) return std::nullopt;
  host::DiskPath listed = path;
  if (path.IsHost()) {
    // A host name is looked up in its folder by its whole path, which the root is not in.
    const std::string whole = AbsoluteHostPath(path.Text());
    if (whole == "/") return host::DosEntry{"\\", host::attribute::kDirectory, 0};
    listed = host::DiskPath::Host(whole);
  } else {
    const std::string last = LastName(path);
    if (last.empty() || last == "." || last == "..") return host::DosEntry{last, host::attribute::kDirectory, 0};
    // A folder named with a separator at its end is looked up without it.
    std::string text = path.Text();
    while (!text.empty() && IsSeparator(text.back())) text.pop_back();
    listed = host::DiskPath(text);
  }
  host::DosSearch search;
  if (!disk.FindFirst(listed, host::attribute::kAll, search)) return std::nullopt;
  return search.Found;
}

std::string ShownPath(const host::DiskPath& path) {
  return path.IsHost() ? host::Utf8Shown(path.Text()) : host::SjisShown(path.Text());
}

}  // namespace kolu::tools
