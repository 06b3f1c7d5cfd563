#include "host/image/image_drives.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>

namespace kolu::host::image {
namespace {

std::string Letter(size_t index) { return std::string(1, static_cast<char>('A' + index)); }

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string ImageDrives::OpenImage(size_t index, const std::string& spec, host::Disk*& opened) {
  std::string file, error;
  int partition = 0;
  SplitImageSpec(spec, file, partition);
  if (partition == 0 && NamesCdImage(file)) {
    std::unique_ptr<CdDisk> cd = CdDisk::Open(file, error);
    if (!cd) return error;
    cds_.push_back(std::move(cd));
    opened = cds_.back().get();
    return {};
  }
  // Drives on partitions of one image share one journal, so that its changes are put in
  // place together.
  std::shared_ptr<ImageStore> store;
  if (char* real = ::realpath(file.c_str(), nullptr)) {
    for (const Opened& other : images_)
      if (other.Disk->Store()->Path() == real) store = other.Disk->Store();
    std::free(real);
  }
  if (!store) store = ImageStore::Open(file, error);
  if (!store) return "kolu: " + error;
  std::unique_ptr<ImageDisk> disk = ImageDisk::Open(spec, error, store);
  if (!disk) return error;
  for (const Opened& other : images_)
    if (other.Disk->Store() == store && other.Disk->FilesystemStart() == disk->FilesystemStart())
      return other.Drive == index
                 ? "kolu: " + spec + ": drive " + Letter(index) + ": names the same filesystem twice in its set"
                 : "kolu: " + spec + ": drives " + Letter(other.Drive) + " and " + Letter(index) +
                       " name the same filesystem";
  images_.push_back({index, std::move(disk)});
  opened = images_.back().Disk.get();
  return {};
}

std::string ImageDrives::Open(const std::array<std::string, 26>& specs) {
  for (size_t i = 0; i < specs.size(); ++i) {
    if (specs[i].empty()) continue;
    const std::vector<std::string> disks = SplitDiskSet(specs[i]);
    if (disks.size() == 1) {
      if (!NamesImage(disks[0])) continue;
      if (std::string error = OpenImage(i, disks[0], drives_[i]); !error.empty()) return error;
      continue;
    }
    if (disks.empty()) return "kolu: drive " + Letter(i) + ": names no disk: " + specs[i];
    std::vector<SetMember> members;
    for (size_t d = 0; d < disks.size(); ++d) {
      host::Disk* serves = nullptr;
      if (NamesImage(disks[d])) {
        if (std::string error = OpenImage(i, disks[d], serves); !error.empty()) return error;
      } else if (IsFolder(disks[d])) {
        DriveFolders folder;
        folder[i] = disks[d];
        folders_.push_back(std::make_unique<PosixDisk>(folder));
        serves = folders_.back().get();
      } else {
        return "kolu: drive " + Letter(i) + ": disk " + std::to_string(d + 1) + " of its set, " + disks[d] +
               ", is neither a folder nor an image file";
      }
      members.push_back({SetMemberName(disks[d]), serves});
    }
    setDisks_.push_back(std::make_unique<DiskSet>(static_cast<char>('A' + i), std::move(members)));
    drives_[i] = setDisks_.back().get();
    sets_.Add(*setDisks_.back());
  }
  return {};
}

host::Disk* ImageDrives::Drive(char letter) const {
  const int c = std::toupper(static_cast<unsigned char>(letter));
  if (c < 'A' || c > 'Z') return nullptr;
  return drives_[static_cast<size_t>(c - 'A')];
}

bool ImageDrives::Any() const { return !images_.empty() || !cds_.empty(); }

std::vector<std::string> ImageDrives::Notices() const {
  std::vector<std::string> lines;
  for (const Opened& image : images_)
    if (!image.Disk->WriteRefusal().empty())
      lines.push_back("kolu: drive " + Letter(image.Drive) + ": " + image.Disk->ImagePath() + ": " +
                      image.Disk->WriteRefusal() + "; the drive can only be read");
  return lines;
}

std::vector<std::string> ImageDrives::Commit() {
  std::vector<std::string> failures;
  for (const Opened& image : images_)
    if (std::string failure = image.Disk->FlushFilesystem(); !failure.empty()) failures.push_back(failure);
  if (!failures.empty()) return failures;
  // Every FAT is in its journal: now each image once.
  for (size_t i = 0; i < images_.size(); ++i) {
    bool done = false;
    for (size_t j = 0; j < i; ++j) done = done || images_[j].Disk->Store() == images_[i].Disk->Store();
    if (!done)
      if (std::string failure = images_[i].Disk->Commit(); !failure.empty()) failures.push_back(failure);
  }
  return failures;
}

}  // namespace kolu::host::image
