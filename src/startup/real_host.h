// The host services of a real run on a Linux terminal, assembled from the run's configuration.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "host/host_services.h"

namespace kolu::console {
struct TextScreen;
}
namespace kolu::tools {
struct Configuration;
}

namespace kolu::host {

class RealHost {
 public:
  /// `drawsScreen`: the run will show the screen (false when only the banner and the usage
  /// line are to be written): only then does a terminal that cannot be drawn on end it.
  explicit RealHost(const tools::Configuration& configuration, bool drawsScreen = true);
  ~RealHost();
  RealHost(const RealHost&) = delete;
  RealHost& operator=(const RealHost&) = delete;

  HostServices Services() const { return services_; }
  /// The line for standard error when DOS output could not all be written to standard output
  /// (it was closed, its disk full, its pipe unread); empty when it could.
  std::string OutputFailure() const;
  /// DOS console output goes onto this screen from now on.
  void AttachScreen(console::TextScreen& screen);
  /// The keys of the key script that were never read (0 without a key script).
  size_t ScriptKeysLeft() const;
  /// The lines that name the drives that can only be read (a write-protected or read-only
  /// image, a CD), for standard error before the screen is drawn.
  std::vector<std::string> ReadOnlyDrives() const;
  /// True when the drive (0 for A:) is a disk image.
  bool ImageDrive(int drive) const;
  /// Puts the changes of the run into the drives' image files, as the run ends: the lines to
  /// report (what opening did to them, images whose changes could not be put in place, and,
  /// when the screen was drawn over them, the drives that could only be read).
  /// `writtenElsewhere`: one was written by another program.
  std::vector<std::string> PutImagesInPlace(bool& failed, bool& writtenElsewhere);
  /// What opening the images did to them (journals rolled back), for a run that puts nothing
  /// in place (a dry run).
  std::vector<std::string> ImageOpeningNotices() const;

 private:
  /// Around a program that EXEC starts: the images' changes in place before, the images read
  /// again after.
  void BeforeProgram();
  void AfterProgram();
  struct Parts;
  std::unique_ptr<Parts> parts_;
  HostServices services_;
};

}  // namespace kolu::host
