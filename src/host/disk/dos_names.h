// DOS names on a host file system: the short name under which a host entry is listed, the
// split of a DOS path into directory, name and extension, and wildcard patterns.
//
// Short names. A host folder may hold names that DOS cannot: longer than 8.3, lower case,
// blanks and other characters DOS refuses, or characters without a Shift-JIS form. Every entry
// of a folder is listed under one DOS name of at most 8 + 1 + 3 bytes (so at most 12 cells),
// and that name resolves back to the same entry. The names of one folder are settled together,
// in three rounds over the host names in byte order:
//   1. a name that already is a DOS name (upper case, 8.3, allowed characters) keeps itself;
//   2. a name whose upper-cased form is a DOS name takes that form (setup.exe: SETUP.EXE)
//      unless an earlier entry holds it;
//   3. every other name, and a round-2 name whose form was taken, gets an alias: the first
//      bytes of its upper-cased name part (disallowed characters as "_", blanks and dots
//      dropped), "~N" with the lowest N not yet used in the folder, and the first 3 bytes of
//      its extension (readme.first.txt: README~1.TXT; Setup.exe beside SETUP.EXE:
//      SETUP~1.EXE).
// Host names are UTF-8; a name converts to Shift-JIS when every character has a Shift-JIS form
// (ソフト stays ソフト), otherwise the characters that have none are left out of its alias.
// Adding an entry to a folder never renames a round-1 entry; aliases follow byte order, so a
// new long name may shift the ~N of later long names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/text/charset.h"

namespace kolu::host {

/// The first bytes of `text`, at most `limit`, never half a Shift-JIS character: a cut that
/// would split one ends before it.
std::string CutChars(std::string_view text, size_t limit);

/// Letters a-z raised to A-Z; the byte after a Shift-JIS lead byte is left as it is.
std::string UpperDosName(std::string_view name);

/// Every byte a-z raised to A-Z: for host names (UTF-8, in which no byte of a longer character
/// is a letter), which are compared without regard to letter case. Shift-JIS takes
/// UpperDosName, which leaves the second byte of a character alone.
std::string UpperAscii(std::string_view hostName);

/// True when `name` is a file name as DOS stores it: 1 to 8 bytes, optionally a dot and 1 to 3
/// bytes, upper-case letters, digits, the DOS punctuation, half-width katakana and whole
/// Shift-JIS characters only.
bool IsDosName(std::string_view name);

/// Where a host name stands in the rounds of the scheme above: its Shift-JIS form upper-cased,
/// and the round (1, 2 or 3) that settles its DOS name. A round-1 name's DOS name is `Upper`; a
/// round-2 name's is `Upper` unless an earlier entry holds it; every other name's is an alias,
/// and every alias holds a "~".
struct DosForm {
  std::string Upper;
  int Round = 3;
};
DosForm DosFormOf(const std::string& hostName);

/// The DOS names of the entries of one folder, result[i] for hostNames[i] ("." and ".." are
/// not passed). The scheme is the one in this file's header.
std::vector<std::string> AssignDosNames(const std::vector<std::string>& hostNames);

/// The same names made the plain way, every ~N search starting at 1: slow (it grows with the
/// square of a folder of similar long names), kept as the reference AssignDosNames must equal.
std::vector<std::string> AssignDosNamesByFullSearch(const std::vector<std::string>& hostNames);

/// True when the DOS name matches the pattern with the wildcards "*" and "?" in the DOS way:
/// both are laid out as 8 name and 3 extension places, "*" fills the rest of its part with "?",
/// and "?" matches any byte or none. "." and ".." match a pattern whose name part is all "?".
bool MatchesPattern(std::string_view dosName, std::string_view pattern);

/// True when the text holds "*" or "?".
bool HasWildcard(std::string_view text);

/// The three parts of a DOS path. The directory part runs through the last "\", "/" or ":"
/// (the byte after a Shift-JIS lead byte is never one of them), the name part up to the first
/// "." after it, the extension part is the rest, dot included.
struct DosPathParts {
  std::string Directory;
  std::string Name;
  std::string Extension;
};

/// Splits a DOS path, each part cut to its DOS length: directory 67, name 8, extension 4.
DosPathParts SplitDosPath(std::string_view path);

/// The drive a DOS path names by its letter ("A:" ... "Z:", either case) as 0 ... 25, or -1 for a
/// path without a drive letter.
inline int DriveIndex(std::string_view dosPath) {
  if (dosPath.size() < 2 || dosPath[1] != ':') return -1;
  char letter = static_cast<char>(dosPath[0] & ~0x20);
  return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

/// The names of a DOS path between its separators ("\\" or "/"), empty ones included; the byte
/// after a Shift-JIS lead byte is never a separator.
std::vector<std::string> SplitPathNames(std::string_view path);

/// The names of a DOS path after its drive letter, as they lead from where the path starts:
/// empty names and "." left out, ".." taking back the name before it (never above the start),
/// the byte after a Shift-JIS lead byte never a separator. The one rule by which every spelling
/// of a place ("\" or "/", "." and "..", a separator at the end) comes to the same names.
std::vector<std::string> CanonicalPathNames(std::string_view path);

/// The directory part of a path, uncut: through the last "\", "/" or ":" (Shift-JIS aware).
std::string_view DirectoryPart(std::string_view path);

/// Shift-JIS text as the host spells it: UTF-8 when it converts both ways unchanged, else the
/// bytes as they are.
std::string SjisToHostText(std::string_view sjis);

}  // namespace kolu::host
