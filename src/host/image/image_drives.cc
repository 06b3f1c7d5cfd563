/*
 * Turns the per-drive texts into disk objects and carries their changes back to the image files.
 * Open fills a slot for each drive that an image or a set serves, and the vectors own the disks
 * that those slots and the sets point to. Image drives on one file share an ImageStore, so Commit,
 * Refresh and OpeningNotices act once per store, while filesystem steps run once per drive. Open
 * comes first; Refresh expects that Commit has already put the run's changes in place.
 */
#include "host/image/image_drives.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace kolu::host::image {
namespace {

std::string Letter(size_t index) { return std::string(1, static_cast<char>('A' + index)); }

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// On failure `opened` is left as it was and the error line is returned. On success it points into
// `cds_` or `images_`, which keep ownership.
std::string ImageDrives::OpenImage(size_t index, const std::string& spec, bool tidy, host::Disk*& opened) {
  std::string file, error;
  int partition = 0;
  SplitImageSpec(spec, file, partition);
  // A text with a partition number goes on to the ImageDisk path, even when the file's name is one
  // of a CD image.
  if (partition == 0 && NamesCdImage(file)) {
    std::unique_ptr<CdDisk> cd = CdDisk::Open(file, error);
    if (!cd) return error;
    cds_.push_back(std::move(cd));
    cdNames_.emplace_back(index, file);
    opened = cds_.back().get();
    return {};
  }
  // Drives on partitions of one image share one journal, so that its changes are put in
  // place together: the same file by any name, a hard link's included.
  std::shared_ptr<ImageStore> store;
  for (const Opened& other : images_)
    if (other.Disk->Store()->IsFile(file)) store = other.Disk->Store();
  // `tidy` counts only for the first drive on a file; later ones take the store as it was opened.
  if (!store) store = ImageStore::Open(file, error, tidy);
  if (!store) return "kolu: " + error;
  std::unique_ptr<ImageDisk> disk = ImageDisk::Open(spec, error, store);
  if (!disk) return error;
  // Two drives whose bytes overlap would each write over the other's filesystem.
  for (const Opened& other : images_) {
    if (other.Disk->Store() != store) continue;
    const ImageDisk& a = *other.Disk;
    const ImageDisk& b = *disk;
    const std::string letters = other.Drive == index
                                    ? "drive " + Letter(index) + ": names"
                                    : "drives " + Letter(other.Drive) + " and " + Letter(index) + " name";
    const std::string twice = other.Drive == index ? " twice in its set" : "";
    if (a.FilesystemStart() == b.FilesystemStart())
      return "kolu: " + spec + ": " + letters + " the same filesystem" + twice;
    // Ends are exclusive, so neighbours pass: with 4096 to 8192 and 8192 to 12288, the second
    // start is not below the first end.
    if (a.FilesystemStart() < b.FilesystemEnd() && b.FilesystemStart() < a.FilesystemEnd())
      return "kolu: " + spec + ": " + letters + " partitions that overlap" + twice;
  }
  // Added only after the checks, so a disk is never compared with itself. The vector may move its
  // elements as it grows, but the ImageDisk stays put on the heap and earlier pointers to it hold.
  images_.push_back({index, std::move(disk)});
  opened = images_.back().Disk.get();
  return {};
}

std::string ImageDrives::Open(const std::array<std::string, 26>& specs, bool tidy) {
  for (size_t i = 0; i < specs.size(); ++i) {
    if (specs[i].empty()) continue;
    const std::vector<std::string> disks = SplitDiskSet(specs[i]);
    if (disks.size() == 1) {
      // The slot of a single folder stays null, which tells the caller of Drive that no image
      // serves it.
      if (!NamesImage(disks[0])) continue;
      if (std::string error = OpenImage(i, disks[0], tidy, drives_[i]); !error.empty()) return error;
      continue;
    }
    if (disks.empty()) return "kolu: drive " + Letter(i) + ": names no disk: " + specs[i];
    std::vector<SetMember> members;
    for (size_t d = 0; d < disks.size(); ++d) {
      host::Disk* serves = nullptr;
      if (NamesImage(disks[d])) {
        if (std::string error = OpenImage(i, disks[d], tidy, serves); !error.empty()) return error;
      } else if (IsFolder(disks[d])) {
        DriveFolders folder;
        // Only this drive's entry is filled, so the member answers under the letter of its set.
        folder[i] = disks[d];
        folders_.push_back(std::make_unique<PosixDisk>(folder));
        serves = folders_.back().get();
      } else {
        return "kolu: drive " + Letter(i) + ": disk " + std::to_string(d + 1) + " of its set, " + disks[d] +
               ", is neither a folder nor an image file";
      }
      members.push_back({SetMemberName(disks[d]), serves});
    }
    // The set gets plain pointers; its members stay owned by `images_`, `cds_` and `folders_`.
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

// A set made of folders alone does not count here, though Drive returns it.
bool ImageDrives::Any() const { return !images_.empty() || !cds_.empty(); }

// Stores are compared by pointer: if images 0 and 2 share one, this is true for 0 and false for 2.
bool ImageDrives::FirstOfItsFile(size_t i) const {
  for (size_t j = 0; j < i; ++j)
    if (images_[j].Disk->Store() == images_[i].Disk->Store()) return false;
  return true;
}

std::vector<std::string> ImageDrives::Notices() const {
  std::vector<std::string> lines;
  for (const Opened& image : images_)
    if (!image.Disk->WriteRefusal().empty())
      lines.push_back("kolu: drive " + Letter(image.Drive) + ": " + image.Disk->ImagePath() + ": " +
                      image.Disk->WriteRefusal() + "; the drive can only be read");
  for (const auto& [drive, file] : cdNames_)
    lines.push_back("kolu: drive " + Letter(drive) + ": " + file + ": a CD-ROM; the drive can only be read");
  return lines;
}

std::vector<std::string> ImageDrives::Commit(bool* writtenElsewhere) {
  std::vector<std::string> failures;
  for (const Opened& image : images_)
    if (std::string failure = image.Disk->FlushFilesystem(); !failure.empty()) failures.push_back(failure);
  // One failed flush keeps every image from being committed, but a failed commit below does not
  // stop the others.
  if (!failures.empty()) return failures;
  // Every FAT is in its journal: now each image once.
  for (size_t i = 0; i < images_.size(); ++i) {
    if (!FirstOfItsFile(i)) continue;
    ImageDisk& disk = *images_[i].Disk;
    if (std::string failure = disk.Commit(); !failure.empty()) {
      failures.push_back(failure);
      // What the run did stays with its image: one that another program wrote keeps that.
      if (writtenElsewhere != nullptr && disk.Store()->WrittenElsewhere()) *writtenElsewhere = true;
    }
  }
  return failures;
}

std::vector<std::string> ImageDrives::Refresh() {
  std::vector<std::string> failures;
  for (size_t i = 0; i < images_.size(); ++i) {
    if (!FirstOfItsFile(i)) continue;
    ImageDisk& disk = *images_[i].Disk;
    bool changed = false;
    if (int err = disk.Store()->Refresh(changed)) {
      failures.push_back("kolu: " + disk.ImagePath() + ": after the program the image cannot be read (" +
                         std::strerror(err) + ")");
      continue;
    }
    if (!changed) continue;
    // Each drive on the store holds its own view of the filesystem, so all are read again.
    // Starting at `i` is enough, as no earlier drive shares the store.
    for (size_t j = i; j < images_.size(); ++j)
      if (images_[j].Disk->Store() == disk.Store())
        if (std::string failure = images_[j].Disk->Remount(); !failure.empty()) failures.push_back(failure);
  }
  return failures;
}

std::vector<std::string> ImageDrives::OpeningNotices() const {
  std::vector<std::string> lines;
  for (size_t i = 0; i < images_.size(); ++i)
    if (FirstOfItsFile(i) && !images_[i].Disk->Store()->Notice().empty())
      lines.push_back(images_[i].Disk->Store()->Notice());
  return lines;
}

}  // namespace kolu::host::image
