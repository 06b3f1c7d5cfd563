// The file browser: a directory listed in a framed grid of 12-cell name slots, page by page.
// The user moves a highlight over the names, enters directories, climbs to the parent, changes
// drive, switches lower case on and off, and picks a file with RETURN or gives up with ESC.
//
// Listings come from the disk's directory search in its name order. The names are the DOS
// names the disk lists (host names that are no DOS names appear under their short alias, see
// host/dos_names.h), so every name fits its slot and leads back to the same host entry.
#pragma once

#include <cstdint>

#include "run/counted_string.h"

namespace kolu {
struct RunState;
}

namespace kolu::console {

using language::CountedString;

/// The entry table holds this many entries; the rest of a larger directory cannot be reached.
inline constexpr int kEntrySlots = 400;
/// Columns of name slots at most; a larger count is taken as this.
inline constexpr int kMaxBrowserColumns = 5;
/// The longest directory text that entering a directory builds, before its final "\".
inline constexpr int kBrowserPathLength = 127;

/// The type of an entry; each code is also the colour the entry is drawn in.
namespace entry_type {
inline constexpr uint8_t kFile = 6;       // yellow: ordinary files, archives, volume labels
inline constexpr uint8_t kReadOnly = 4;   // green
inline constexpr uint8_t kHidden = 1;     // blue
inline constexpr uint8_t kSystem = 3;     // magenta
inline constexpr uint8_t kDirectory = 5;  // cyan
inline constexpr uint8_t kEmpty = 0xFF;   // an empty slot, white under the cursor
}  // namespace entry_type

/// The type of a directory entry with DOS attribute `attribute`.
uint8_t EntryTypeOf(uint8_t attribute);

/// The path cut to 127 bytes, with "\" appended unless it already ends in one (an empty path
/// gives "\"). A "\" that is the second byte of a Shift-JIS character is no path separator.
CountedString AddBackslash(const CountedString& path);

/// The 12 cells an entry name is shown in: the name part padded to 8, then the extension with
/// its dot padded to 4; "." and ".." are shown as "このﾃﾞｨﾚｸﾄﾘ " and " 親 ﾃﾞｨﾚｸﾄﾘ ". With
/// `asStored` false the letters A-Z are shown in lower case.
CountedString EntryDisplayText(const CountedString& name, bool asStored);

/// Lets the user pick a file, starting in directory `path` (a drive-rooted directory ending in
/// "\", used unchanged). The frame's left edge is at column x - 1, its top edge at row y; there
/// are `rows` slots per column and `cols` columns of slots. `caseFlag` not 0 shows the names as
/// stored, 0 in lower case. Returns the current directory followed by the chosen name, or empty
/// text when the user pressed ESC or the starting directory cannot be searched.
CountedString BrowseFiles(RunState& state, uint16_t x, uint16_t y, uint16_t rows, uint16_t cols,
                          const CountedString& path, uint8_t caseFlag);

}  // namespace kolu::console
