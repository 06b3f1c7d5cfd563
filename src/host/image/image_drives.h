// The drives whose KOLU_DRIVE_ variable names an image file rather than a folder.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "host/image/image_disk.h"

namespace kolu::host::image {

class ImageDrives {
 public:
  /// Opens the image of every drive in `specs` (A to Z) that names a regular file, optionally
  /// with ":N"; the others are left alone. Empty, or the line that says why an image cannot
  /// be a drive.
  /// `tidy`: as ImageStore::Open (false for a dry run).
  std::string Open(const std::array<std::string, 26>& specs, bool tidy = true);
  /// The image drive of a letter, or nullptr.
  ImageDisk* Drive(char letter) const;
  bool Any() const;
  /// One line for each drive that can only be read, saying why.
  std::vector<std::string> Notices() const;
  /// Puts every image's changes in place; the lines of those that failed. `writtenElsewhere`
  /// is set when one failed because another program wrote it meanwhile.
  std::vector<std::string> Commit(bool* writtenElsewhere = nullptr);
  /// Takes every image as a program that EXEC started left it (after Commit): the lines of
  /// drives that cannot be used any more.
  std::vector<std::string> Refresh();
  /// The lines of what opening did to the images (journals rolled back).
  std::vector<std::string> OpeningNotices() const;

 private:
  std::array<std::unique_ptr<ImageDisk>, 26> drives_;
};

}  // namespace kolu::host::image
