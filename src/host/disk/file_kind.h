// What kind of special file a host path names, for the lines that refuse one: a FIFO or a
// device is never read or written as a file (a FIFO would hold the program up for ever, a
// device such as /dev/zero never ends).
#pragma once

#include <string_view>

namespace kolu::host {

/// "a FIFO", "a character device", "a block device" or "a socket" when the path leads to one;
/// empty for a regular file, a directory and a path that leads nowhere.
std::string_view SpecialFileKind(const char* hostPath);

}  // namespace kolu::host
