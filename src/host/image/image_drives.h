// The drives whose KOLU_DRIVE_ variable names an image file rather than a folder (a floppy or
// hard-disk image, or a CD-ROM image), or a set of disks (images and folders, separated by
// commas) of which one is in the drive at a time.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "host/disk/disk_set.h"
#include "host/disk/posix_disk.h"
#include "host/image/cd_disk.h"
#include "host/image/image_disk.h"

namespace kolu::host::image {

class ImageDrives {
 public:
  /// Opens the image of every drive in `specs` (A to Z) that names a regular file, optionally
  /// with ":N", and every disk of each set; single folders are left alone. Every disk of a set
  /// is checked as a single one is. Empty, or the line that says why a disk cannot be a drive.
  /// `tidy`: as ImageStore::Open (false for a dry run).
  std::string Open(const std::array<std::string, 26>& specs, bool tidy = true);
  /// The disk that serves a drive: its image or its set; nullptr for a folder or nothing.
  Disk* Drive(char letter) const;
  bool Any() const;
  /// The sets among the drives.
  DiskSets& Sets() { return sets_; }
  /// One line for each image that can only be read, saying why (a CD-ROM always).
  std::vector<std::string> Notices() const;
  /// Puts every image's changes in place, those of disks out of their drive too; the lines of
  /// those that failed. `writtenElsewhere` is set when one failed because another program wrote
  /// it meanwhile.
  std::vector<std::string> Commit(bool* writtenElsewhere = nullptr);
  /// Takes every image as a program that EXEC started left it (after Commit): the lines of
  /// drives that cannot be used any more.
  std::vector<std::string> Refresh();
  /// The lines of what opening did to the images (journals rolled back).
  std::vector<std::string> OpeningNotices() const;

 private:
  /// Opens one image for drive `index` into `opened`, sharing the journal of an image already
  /// open; a CD-ROM image is a CD drive.
  std::string OpenImage(size_t index, const std::string& spec, bool tidy, host::Disk*& opened);
  /// True when image `i` is the first of those on its image file.
  bool FirstOfItsFile(size_t i) const;

  struct Opened {
    size_t Drive = 0;
    std::unique_ptr<ImageDisk> Disk;
  };
  std::vector<Opened> images_;
  std::vector<std::unique_ptr<CdDisk>> cds_;
  /// The drive and the file of each CD-ROM image, as given.
  std::vector<std::pair<size_t, std::string>> cdNames_;
  std::vector<std::unique_ptr<PosixDisk>> folders_;
  std::vector<std::unique_ptr<DiskSet>> setDisks_;
  std::array<host::Disk*, 26> drives_{};
  DiskSets sets_;
};

}  // namespace kolu::host::image
