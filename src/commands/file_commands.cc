// COPY, DEL, REN and TYPE: the commands that move files, over the disk.
#include <cstdio>
#include <string>
#include <vector>

#include "commands/builtins.h"
#include "commands/command_line.h"
#include "commands/messages.h"
#include "commands/whole_file.h"
#include "host/disk/disk.h"
#include "host/disk/dos_names.h"
#include "host/dos_console.h"
#include "host/text/charset.h"

namespace kolu::commands {
namespace {

using host::DosSearch;
using host::OpenMode;
namespace attribute = host::attribute;

// The files a pattern names (a wildcard name or one name), as full DOS paths, in name order.
// A directory named without a wildcard stands for every file in it; `many` tells whether the
// name could stand for more than one file.
std::vector<std::string> MatchingFiles(Context& context, std::string full, bool* many = nullptr) {
  DosSearch search;
  if (!host::HasWildcard(LastName(full)) &&
      context.Disk.FindFirst(full, attribute::kDirectory | attribute::kHidden | attribute::kSystem, search) &&
      (search.Found.Attribute & attribute::kDirectory) != 0)
    full += "\\*.*";
  if (full.size() >= 2 && (full.back() == '\\' || full.back() == ':')) full += "*.*";
  if (many != nullptr) *many = *many || host::HasWildcard(LastName(full));
  std::vector<std::string> files;
  const std::string directory(host::DirectoryPart(full));
  for (bool found = context.Disk.FindFirst(full, 0, search); found; found = host::FindNext(search))
    files.push_back(directory + search.Found.Name);
  return files;
}

bool IsDirectoryTarget(Context& context, const std::string& full) {
  if (full.empty() || full.back() == '\\' || full.back() == ':') return true;
  if (host::HasWildcard(LastName(full))) return false;
  DosSearch search;
  return context.Disk.FindFirst(full, attribute::kAll, search) && (search.Found.Attribute & attribute::kDirectory) != 0;
}

// Whether a path ends in "\\" (a folder's name), the second byte of a Shift-JIS character not
// counted.
bool EndsInSeparator(std::string_view path) {
  bool separator = false;
  for (size_t i = 0; i < path.size(); ++i) {
    separator = path[i] == '\\';
    if (host::IsSjisLead(static_cast<uint8_t>(path[i])) && i + 1 < path.size()) ++i;
  }
  return separator;
}

std::string InDirectory(const std::string& directory, std::string_view name) {
  if (directory.empty() || directory.back() == '\\' || directory.back() == ':') return directory + std::string(name);
  return directory + "\\" + std::string(name);
}

void SayCount(Context& context, int count, std::string_view tail) {
  char number[16];
  std::snprintf(number, sizeof number, "%9d", count);
  Say(context, std::string(number) + std::string(tail));
}

enum class CopyOutcome { kCopied, kSkipped, kStop };

// Writes the sources one after the other into the target, whole or not at all.
CopyOutcome CopyInto(Context& context, const std::vector<std::string>& sources, const std::string& target) {
  std::string_view failure = messages::kDiskFull;
  WholeFileResult result = WriteWholeFile(context.Disk, target, [&](host::DosFile& to) {
    for (const std::string& source : sources) {
      host::OpenResult from = context.Disk.Open(source, OpenMode::kRead);
      if (!from.File) return failure = messages::kFileNotFound, false;
      host::IoResult size = from.File->Seek(0, host::SeekFrom::kEnd);
      from.File->Seek(0, host::SeekFrom::kStart);
      host::CopyResult copied = from.File->CopyTo(to);
      if (copied.Error != 0 && !copied.InWrite) return failure = messages::kAccessDenied, false;
      // A disk that took fewer bytes than were read is full.
      if (copied.Error != 0 || (size.Ok() && copied.Count < size.Count)) return false;
    }
    return true;
  });
  switch (result) {
    case WholeFileResult::kWritten: return CopyOutcome::kCopied;
    case WholeFileResult::kNotWritten: Say(context, failure); return CopyOutcome::kStop;
    case WholeFileResult::kCannotCreate: Say(context, messages::kCannotCreate); return CopyOutcome::kStop;
    case WholeFileResult::kCannotReplace: Say(context, messages::kAccessDenied); return CopyOutcome::kSkipped;
  }
  return CopyOutcome::kStop;
}

// True when the target is one of the sources itself.
bool IsOneOf(Context& context, const std::vector<std::string>& sources, const std::string& target) {
  for (const std::string& source : sources) {
    host::OpenResult from = context.Disk.Open(source, OpenMode::kRead);
    if (from.File && context.Disk.SameFile(*from.File, target)) return true;
  }
  return false;
}

// The operands of COPY with "+" joining sources: "A+B C", "A + B C" and "A +B C" give the
// sources {A, B} and the destination C.
struct CopyOperands {
  std::vector<std::string> Sources;
  std::string Destination;
  bool HasDestination = false;
  bool Joined = false;
};

CopyOperands ReadCopyOperands(const std::vector<std::string>& operands) {
  // Blanks beside a "+" do not part the pieces it joins.
  std::string joined;
  for (const std::string& operand : operands) {
    if (operand.empty()) continue;
    bool glue = !joined.empty() && (joined.back() == '+' || operand.front() == '+');
    if (!joined.empty() && !glue) joined += ' ';
    joined += operand;
  }
  std::vector<std::string> groups = SplitCommandTail(joined);
  CopyOperands result;
  if (groups.empty() || groups.size() > 2) return result;
  std::string piece;
  for (char c : groups[0] + "+") {
    if (c != '+') {
      piece += c;
    } else if (!piece.empty()) {
      result.Sources.push_back(piece);
      piece.clear();
    }
  }
  result.Joined = result.Sources.size() > 1;
  if (groups.size() == 2) {
    result.Destination = groups[1];
    result.HasDestination = true;
  }
  return result;
}

}  // namespace

// COPY source[+source...] [destination] [/V] [/Y] [/A] [/B]: copies files; a wildcard source
// copies each file it names (and shows its name), a folder as destination takes the files under
// their own names, a wildcard destination renames them as REN does, and several sources into one
// file are joined one after the other.
void CopyCommand(Context& context, const Invocation& call) {
  std::vector<std::string> operands = Operands(call.Words);
  if (operands.empty()) return Say(context, messages::kParameterMissing);
  CopyOperands parsed = ReadCopyOperands(operands);
  if (parsed.Sources.empty()) return Say(context, messages::kTooManyParameters);
  std::vector<std::string> sources;
  bool wildcard = false;
  for (const std::string& source : parsed.Sources) {
    for (std::string& file : MatchingFiles(context, FullPath(context.Current, source), &wildcard))
      sources.push_back(std::move(file));
  }
  if (sources.empty()) {
    Say(context, messages::kFileNotFound);
    return SayCount(context, 0, messages::kFilesCopied);
  }
  const std::string destination = FullPath(context.Current, parsed.HasDestination ? parsed.Destination : "");
  const bool intoDirectory = IsDirectoryTarget(context, destination);
  // "C:\NEWDIR\" names a folder: when there is none, the path is not found and nothing is
  // copied (a file named NEWDIR is not what was asked for).
  if (parsed.HasDestination && EndsInSeparator(parsed.Destination) && !intoDirectory) {
    Say(context, messages::kPathNotFound);
    return SayCount(context, 0, messages::kFilesCopied);
  }
  const bool oneTarget = !intoDirectory && !host::HasWildcard(LastName(destination));
  int copied = 0;
  if (parsed.Joined || (oneTarget && sources.size() > 1)) {
    // Every source into one file.
    std::string target = intoDirectory ? InDirectory(destination, LastName(sources[0])) : destination;
    for (const std::string& source : sources)
      if (wildcard) Say(context, source);
    if (CopyInto(context, sources, target) == CopyOutcome::kCopied) copied = 1;
    return SayCount(context, copied, messages::kFilesCopied);
  }
  for (const std::string& source : sources) {
    std::string name(LastName(source));
    std::string target =
        intoDirectory ? InDirectory(destination, name)
        : oneTarget   ? destination
                      : std::string(host::DirectoryPart(destination)) + ApplyNameTemplate(name, LastName(destination));
    if (wildcard) Say(context, source);
    if (IsOneOf(context, {source}, target)) {
      Say(context, messages::kCopyOntoItself);
      continue;
    }
    CopyOutcome outcome = CopyInto(context, {source}, target);
    if (outcome == CopyOutcome::kCopied) ++copied;
    if (outcome == CopyOutcome::kStop) break;
  }
  SayCount(context, copied, messages::kFilesCopied);
}

// DEL file: deletes the files a name or a wildcard pattern names; read-only files are refused.
void DelCommand(Context& context, const Invocation& call) {
  std::vector<std::string> operands = Operands(call.Words);
  if (operands.empty()) return Say(context, messages::kParameterMissing);
  if (operands.size() > 1) return Say(context, messages::kTooManyParameters);
  std::string full = FullPath(context.Current, operands[0]);
  std::vector<std::string> files = MatchingFiles(context, full);
  if (files.empty()) return Say(context, messages::kFileNotFound);
  for (const std::string& file : files)
    if (context.Disk.Delete(file) != 0) Say(context, messages::kAccessDenied);
}

// REN file newname: renames the files a name or a pattern names in their own directory; a
// wildcard in the new name keeps the old name's byte at its place.
void RenCommand(Context& context, const Invocation& call) {
  std::vector<std::string> operands = Operands(call.Words);
  if (operands.size() < 2) return Say(context, messages::kParameterMissing);
  if (operands.size() > 2) return Say(context, messages::kTooManyParameters);
  if (!host::DirectoryPart(operands[1]).empty()) return Say(context, messages::kBadParameter);
  std::string full = FullPath(context.Current, operands[0]);
  std::vector<std::string> files;
  DosSearch search;
  const std::string directory(host::DirectoryPart(full));
  for (bool found = context.Disk.FindFirst(full, 0, search); found; found = host::FindNext(search))
    files.push_back(search.Found.Name);
  if (files.empty()) return Say(context, messages::kDuplicateOrNotFound);
  for (const std::string& name : files) {
    std::string target = directory + ApplyNameTemplate(name, operands[1]);
    DosSearch existing;
    if (context.Disk.FindFirst(target, attribute::kAll, existing) ||
        context.Disk.Replace(directory + name, target) != 0)
      Say(context, messages::kDuplicateOrNotFound);
  }
}

// TYPE file: the file's text on the console, up to its end-of-file mark (1Ah).
void TypeCommand(Context& context, const Invocation& call) {
  std::vector<std::string> operands = Operands(call.Words);
  if (operands.empty()) return Say(context, messages::kParameterMissing);
  if (operands.size() > 1) return Say(context, messages::kTooManyParameters);
  host::OpenResult file = context.Disk.Open(FullPath(context.Current, operands[0]), OpenMode::kRead);
  if (!file.File) return Say(context, messages::kFileNotFound);
  char buffer[4096];
  for (;;) {
    host::IoResult got = file.File->Read(buffer, sizeof buffer);
    if (!got.Ok() || got.Count == 0) break;
    std::string_view text(buffer, static_cast<size_t>(got.Count));
    size_t end = text.find('\x1a');
    context.Console.Write(text.substr(0, end));
    if (end != std::string_view::npos) break;
  }
}

}  // namespace kolu::commands
