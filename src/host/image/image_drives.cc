#include "host/image/image_drives.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace kolu::host::image {

std::string ImageDrives::Open(const std::array<std::string, 26>& specs, bool tidy) {
  for (size_t i = 0; i < specs.size(); ++i) {
    std::string file, error;
    int partition = 0;
    if (specs[i].empty() || !SplitImageSpec(specs[i], file, partition)) continue;
    // Drives on partitions of one image share one journal, so that its changes are put in
    // place together: the same file by any name, a hard link's included.
    std::shared_ptr<ImageStore> store;
    for (const auto& other : drives_)
      if (other && other->Store()->IsFile(file)) store = other->Store();
    if (!store) store = ImageStore::Open(file, error, tidy);
    if (!store) return "kolu: " + error;
    drives_[i] = ImageDisk::Open(specs[i], error, store);
    if (!drives_[i]) return error;
    // Two drives whose bytes overlap would each write over the other's filesystem.
    const auto letters = [&](size_t j) {
      return "drives " + std::string(1, static_cast<char>('A' + j)) + " and " +
             std::string(1, static_cast<char>('A' + i));
    };
    for (size_t j = 0; j < i; ++j) {
      if (!drives_[j] || drives_[j]->Store() != store) continue;
      const ImageDisk& a = *drives_[j];
      const ImageDisk& b = *drives_[i];
      if (a.FilesystemStart() == b.FilesystemStart())
        return "kolu: " + specs[i] + ": " + letters(j) + " name the same filesystem";
      if (a.FilesystemStart() < b.FilesystemEnd() && b.FilesystemStart() < a.FilesystemEnd())
        return "kolu: " + specs[i] + ": " + letters(j) + " name partitions that overlap";
    }
  }
  return {};
}

ImageDisk* ImageDrives::Drive(char letter) const {
  const int c = std::toupper(static_cast<unsigned char>(letter));
  if (c < 'A' || c > 'Z') return nullptr;
  return drives_[static_cast<size_t>(c - 'A')].get();
}

bool ImageDrives::Any() const {
  for (const auto& drive : drives_)
    if (drive) return true;
  return false;
}

std::vector<std::string> ImageDrives::Notices() const {
  std::vector<std::string> lines;
  for (size_t i = 0; i < drives_.size(); ++i)
    if (drives_[i] && !drives_[i]->WriteRefusal().empty())
      lines.push_back("kolu: drive " + std::string(1, static_cast<char>('A' + i)) + ": " + drives_[i]->ImagePath() +
                      ": " + drives_[i]->WriteRefusal() + "; the drive can only be read");
  return lines;
}

std::vector<std::string> ImageDrives::Commit(bool* writtenElsewhere) {
  std::vector<std::string> failures;
  for (auto& drive : drives_)
    if (drive)
      if (std::string failure = drive->FlushFilesystem(); !failure.empty()) failures.push_back(failure);
  if (!failures.empty()) return failures;
  // Every FAT is in its journal: now each image once.
  for (size_t i = 0; i < drives_.size(); ++i) {
    if (!drives_[i]) continue;
    bool done = false;
    for (size_t j = 0; j < i; ++j) done = done || (drives_[j] && drives_[j]->Store() == drives_[i]->Store());
    if (done) continue;
    if (std::string failure = drives_[i]->Commit(); !failure.empty()) {
      failures.push_back(failure);
      // What the run did stays with its image: one that another program wrote keeps that.
      if (writtenElsewhere != nullptr && drives_[i]->Store()->WrittenElsewhere()) *writtenElsewhere = true;
    }
  }
  return failures;
}

std::vector<std::string> ImageDrives::Refresh() {
  std::vector<std::string> failures;
  for (size_t i = 0; i < drives_.size(); ++i) {
    if (!drives_[i]) continue;
    bool first = true;
    for (size_t j = 0; j < i; ++j) first = first && !(drives_[j] && drives_[j]->Store() == drives_[i]->Store());
    if (!first) continue;
    bool changed = false;
    if (int err = drives_[i]->Store()->Refresh(changed)) {
      failures.push_back("kolu: " + drives_[i]->ImagePath() + ": after the program the image cannot be read (" +
                         std::strerror(err) + ")");
      continue;
    }
    if (!changed) continue;
    for (size_t j = i; j < drives_.size(); ++j)
      if (drives_[j] && drives_[j]->Store() == drives_[i]->Store())
        if (std::string failure = drives_[j]->Remount(); !failure.empty()) failures.push_back(failure);
  }
  return failures;
}

std::vector<std::string> ImageDrives::OpeningNotices() const {
  std::vector<std::string> lines;
  for (size_t i = 0; i < drives_.size(); ++i) {
    if (!drives_[i] || drives_[i]->Store()->Notice().empty()) continue;
    bool first = true;
    for (size_t j = 0; j < i; ++j) first = first && !(drives_[j] && drives_[j]->Store() == drives_[i]->Store());
    if (first) lines.push_back(drives_[i]->Store()->Notice());
  }
  return lines;
}

}  // namespace kolu::host::image
