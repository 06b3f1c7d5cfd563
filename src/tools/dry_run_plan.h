// The plan of a dry run: what the installation would have changed, grouped by drive, the
// programs it would have run, and the text file's change as a unified diff.
#pragma once

#include <string>
#include <vector>

#include "tools/overlay_disk.h"

namespace kolu::tools {

/// The plan, in UTF-8, for standard output. `textFile` is the text file as the run named it.
/// `refused` are the commands that would not be started, host programs not being allowed.
std::string RenderPlan(OverlayDisk& overlay, const std::vector<std::string>& commands,
                       const std::vector<std::string>& refused, const host::DiskPath& textFile);

}  // namespace kolu::tools
