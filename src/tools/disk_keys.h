// How the dry run and the journal tell one file from another: a key that every spelling of the
// same path shares (letter case, "\" or "/", "." and ".."), and the text a user reads.
#pragma once

#include <optional>
#include <string>

#include "host/disk/disk.h"

namespace kolu::tools {

/// The key of a path on `disk`: its host path made absolute, with letters raised, when the disk
/// can name one; else the DOS path itself, cleaned up. Keys of a folder and of an entry in it
/// share a prefix up to a "/".
std::string PathKey(host::Disk& disk, const host::DiskPath& path);

/// The key of the folder that holds the entry of `key`; empty for a key without a folder.
std::string ParentKey(const std::string& key);

/// The path of the folder that holds the entry `path` names, spelled as `path` is; nothing for
/// a drive's root, a bare drive and a name without a folder part.
std::optional<host::DiskPath> ParentPath(const host::DiskPath& path);

/// The last name of a path: a DOS path's in Shift-JIS, a host path's as the host spells it.
std::string LastName(const host::DiskPath& path);

/// A path for a user to read: a DOS path in UTF-8, a host path as it is.
std::string ShownPath(const host::DiskPath& path);

/// The directory entry of an existing file or folder as its folder lists it (a drive's root,
/// which no folder lists, as a folder); nothing when the disk finds no such entry.
std::optional<host::DosEntry> EntryOf(host::Disk& disk, const host::DiskPath& path);

/// An absolute host path, without "." and "..", from the working directory.
std::string AbsoluteHostPath(const std::string& path);

}  // namespace kolu::tools
