// kolu_image_tool: moves folder trees into and out of disk images for the tests that run script
// cases on image drives.
//
//   kolu_image_tool pack IMAGE[:N] FOLDER     FOLDER's tree into the image's root (host names in
//                                             UTF-8 as DOS names; a file without its owner-write
//                                             bit becomes read-only)
//   kolu_image_tool unpack IMAGE[:N] FOLDER   the image's tree into FOLDER (read-only files
//                                             without their write bits)
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "host/disk/dos_names.h"
#include "host/image/image_disk.h"
#include "host/text/charset.h"

namespace {

namespace fs = std::filesystem;
using namespace kolu::host;

bool Pack(image::ImageDisk& disk, const fs::path& folder, const std::string& dos) {
  // Each entry under the DOS name a folder drive lists it by, hidden when its name begins
  // with ".", as on a folder drive.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  const std::vector<std::string> dosNames = AssignDosNames(names);
  for (size_t i = 0; i < names.size(); ++i) {
    const fs::path path = folder / names[i];
    const std::string inside = dos + dosNames[i];
    const uint8_t hidden = names[i][0] == '.' ? attribute::kHidden : 0;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
      if (int err = disk.MakeDirectory(inside)) {
        std::cerr << "kolu_image_tool: " << path << ": " << std::strerror(err) << "\n";
        return false;
      }
      if (hidden) disk.SetAttributes(inside, hidden);
      if (!Pack(disk, path, inside + "\\")) return false;
    } else if (S_ISREG(st.st_mode)) {
      OpenResult file = disk.Create(inside);
      if (file.Error != 0) {
        std::cerr << "kolu_image_tool: " << path << ": " << std::strerror(file.Error) << "\n";
        return false;
      }
      std::ifstream in(path, std::ios::binary);
      std::stringstream content;
      content << in.rdbuf();
      const std::string bytes = content.str();
      if (file.File->Write(bytes.data(), bytes.size()).Count != static_cast<int64_t>(bytes.size())) {
        std::cerr << "kolu_image_tool: " << path << ": the image is full\n";
        return false;
      }
      file.File.reset();
      disk.SetAttributes(inside, static_cast<uint8_t>(attribute::kArchive | hidden |
                                                      ((st.st_mode & S_IWUSR) ? 0 : attribute::kReadOnly)));
    }
  }
  return true;
}

bool Unpack(image::ImageDisk& disk, const std::string& dos, const fs::path& folder) {
  fs::create_directories(folder);
  DosSearch search;
  std::vector<DosEntry> entries;
  for (bool found = disk.FindFirst(dos + "*.*", attribute::kAll, search); found; found = FindNext(search))
    if (search.Found.Name != "." && search.Found.Name != "..") entries.push_back(search.Found);
  for (const DosEntry& entry : entries) {
    const fs::path host = folder / SjisToHostText(entry.Name);
    if (entry.Attribute & attribute::kDirectory) {
      if (!Unpack(disk, dos + entry.Name + "\\", host)) return false;
      continue;
    }
    OpenResult file = disk.Open(dos + entry.Name, OpenMode::kRead);
    if (file.Error != 0) return false;
    std::ofstream out(host, std::ios::binary);
    char buffer[65536];
    for (IoResult got; (got = file.File->Read(buffer, sizeof buffer)).Count > 0;) out.write(buffer, got.Count);
    out.close();
    if (entry.Attribute & attribute::kReadOnly) chmod(host.c_str(), 0444);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: kolu_image_tool pack|unpack IMAGE[:N] FOLDER\n";
    return 2;
  }
  const std::string command = argv[1];
  std::string error;
  std::unique_ptr<image::ImageDisk> disk = image::ImageDisk::Open(argv[2], error);
  if (!disk) {
    std::cerr << error << "\n";
    return 1;
  }
  // A journal rolled back on the way in is said, as every opening of an image says it.
  if (!disk->Store()->Notice().empty()) std::cerr << disk->Store()->Notice() << "\n";
  if (command == "pack") {
    if (!Pack(*disk, argv[3], "A:\\")) return 1;
    std::string failure = disk->Commit();
    if (!failure.empty()) {
      std::cerr << failure << "\n";
      return 1;
    }
    return 0;
  }
  if (command == "unpack") return Unpack(*disk, "A:\\", argv[3]) ? 0 : 1;
  std::cerr << "kolu_image_tool: unknown command " << command << "\n";
  return 2;
}
