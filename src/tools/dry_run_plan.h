// The plan of a dry run: what the installation would have changed, grouped by drive, the
// programs it would have run, and the text file's change as a unified diff; and the same
// summary of what a real run did.
#pragma once

#include <string>
#include <vector>

#include "tools/change_record.h"
#include "tools/overlay_disk.h"

namespace kolu::tools {

/// The plan, in UTF-8, for standard output. `textFile` is the text file as the run named it.
/// `refused` are the commands that would not be started, host programs not being allowed.
std::string RenderPlan(OverlayDisk& overlay, const std::vector<std::string>& commands,
                       const std::vector<std::string>& refused, const host::DiskPath& textFile);

/// The text file as the run starts, for the summary's diff.
std::string TextFileBefore(host::Disk& disk, const host::DiskPath& textFile);

/// The summary of a real run (--summary): the same plan, of what the run did, from the entries
/// `record` saw changed and what they are now; `commands` the programs that ran.
std::string RenderSummary(ChangeRecordDisk& record, const std::vector<std::string>& commands,
                          const host::DiskPath& textFile, const std::string& textBefore);

}  // namespace kolu::tools
