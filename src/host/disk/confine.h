// Keeping a drive's paths inside its folder on the host, links included.
#pragma once

#include <string>

namespace kolu::host {

/// The folder as the host resolves it (links followed, no "." or ".."); empty when it does not
/// exist.
std::string RealFolder(const std::string& folder);

/// True when the host place `path` names lies inside `realFolder` (a RealFolder result) once
/// every link on the way is followed. A name that does not exist yet counts as inside when its
/// folder is; a link that leads nowhere is not inside, since creating through it would make a
/// file wherever it points.
bool LeadsInside(const std::string& path, const std::string& realFolder);

/// True when `path` is itself a symbolic link that leads out of `realFolder` (or nowhere): a
/// walk over a tree that knows its folders lie inside need only look at the links.
bool LinkLeadsOut(const std::string& path, const std::string& realFolder);

}  // namespace kolu::host
