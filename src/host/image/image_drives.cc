#include "host/image/image_drives.h"

#include <cctype>

namespace kolu::host::image {

std::string ImageDrives::Open(const std::array<std::string, 26>& specs) {
  for (size_t i = 0; i < specs.size(); ++i) {
    if (specs[i].empty() || !NamesImage(specs[i])) continue;
    std::string error;
    drives_[i] = ImageDisk::Open(specs[i], error);
    if (!drives_[i]) return error;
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

std::vector<std::string> ImageDrives::Commit() {
  std::vector<std::string> failures;
  for (auto& drive : drives_)
    if (drive)
      if (std::string failure = drive->Commit(); !failure.empty()) failures.push_back(failure);
  return failures;
}

}  // namespace kolu::host::image
