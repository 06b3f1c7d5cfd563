/*
 * Runs an LHA command line over the DOS disk: the words are parsed into options, the archive's
 * directory is read, and its members are listed, tested or extracted. Options are settled in two
 * steps, because whether a word is a destination or a member pattern can depend on which folders
 * exist. Extraction passes each stored path through a check and a cut to DOS names before it is
 * joined to the destination. Problems go to the console and are also gathered into the returned
 * list, and one bad member does not stop the ones after it.
 */
#include "commands/lha_command.h"

#include <cctype>
#include <cstdio>

#include "commands/command_line.h"
#include "commands/lzh_archive.h"
#include "commands/whole_file.h"
#include "host/disk/disk.h"
#include "host/disk/dos_names.h"
#include "host/dos_console.h"
#include "host/text/charset.h"

namespace kolu::commands {
namespace {

using host::OpenMode;

// Empty Patterns select every member, and an empty Destination is the current directory. Quiet
// drops the success lines only; problems are still shown.
struct LhaOptions {
  char Command = 0;
  bool Folders = false;
  bool Quiet = false;
  std::string Archive;
  std::string Destination;
  std::vector<std::string> Patterns;
};

// Takes the switch letters of one word ("/m", "-x1", "/mc") into the options.
void ReadSwitches(std::string_view word, LhaOptions& options) {
  for (size_t i = 1; i < word.size(); ++i) {
    char letter = static_cast<char>(word[i] | 0x20);
    size_t value = i + 1;
    while (value < word.size() &&
           (std::isdigit(static_cast<unsigned char>(word[value])) || word[value] == '+' || word[value] == '-'))
      ++value;
    // The characters after a letter are its value: "-x1" and a bare "x" turn the switch on, "-x0"
    // and "-x-" turn it off. Other letters are passed over in silence.
    bool off = word.substr(i + 1, value - i - 1) == "0" || word.substr(i + 1, value - i - 1) == "-";
    if (letter == 'x') options.Folders = !off;
    if (letter == 'm' || letter == 'n') options.Quiet = !off;
    // The work folder's switch takes the rest of the word as its path.
    if (letter == 'w') break;
    // Leaves i on the last character of the value, so the loop's own step lands on the next
    // letter: in "/m1x" it goes from "1" to "x".
    i = value - 1;
  }
}

// A letter must follow the sign, so "-" alone or "-1" stays an operand.
bool IsSwitchWord(std::string_view word) {
  return word.size() >= 2 && (word[0] == '/' || word[0] == '-') && std::isalpha(static_cast<unsigned char>(word[1]));
}

// The command, the archive, the destination and the name patterns, in that order, with the
// switches anywhere between them. False when the command or the archive is missing.
bool ReadLhaOptions(const std::vector<std::string>& words, LhaOptions& options) {
  std::vector<std::string> operands;
  for (const std::string& word : words) {
    if (IsSwitchWord(word)) ReadSwitches(word, options);
    else operands.push_back(word);
  }
  if (operands.size() < 2 || operands[0].size() != 1) return false;
  options.Command = static_cast<char>(operands[0][0] | 0x20);
  options.Archive = operands[1];
  // Only the last name is searched for a dot, so "V1.0\GAME" still becomes "V1.0\GAME.LZH".
  if (LastName(options.Archive).find('.') == std::string_view::npos) options.Archive += ".LZH";
  size_t next = 2;
  if (next < operands.size() && !operands[next].empty() &&
      (operands[next].back() == '\\' || operands[next].back() == ':' || operands[next].back() == '/'))
    options.Destination = operands[next++];
  options.Patterns.assign(operands.begin() + static_cast<long>(next), operands.end());
  // Set after all switches are read, so "x" keeps folders even with "/x0", while "e" keeps them
  // only when the switch asks for it.
  if (options.Command == 'x') options.Folders = true;
  return true;
}

bool IsBuiltInCommand(char command) { return std::string_view("exlvt").find(command) != std::string_view::npos; }

// The names of a stored path between its "\" (Shift-JIS aware).
std::vector<std::string> PathNames(std::string_view path) {
  // Starts with one empty name so that back() is valid from the first byte. Doubled or final
  // separators give empty names, which MemberNames skips.
  std::vector<std::string> names(1);
  for (size_t i = 0; i < path.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(path[i]);
    if (host::IsSjisLead(c) && i + 1 < path.size()) {
      // Both bytes of a double-byte character are taken together, since the second may be 5Ch, the
      // code of "\".
      names.back().append(path.substr(i++, 2));
    } else if (c == '\\') {
      names.emplace_back();
    } else {
      names.back() += static_cast<char>(c);
    }
  }
  return names;
}

// A stored name cut to the DOS 8.3 form, as DOS cuts a name it is asked to create.
std::string DosForm(std::string_view name) {
  size_t dot = name.find('.');
  std::string base = host::CutChars(name.substr(0, dot), 8);
  if (dot == std::string_view::npos) return base;
  std::string extension = host::CutChars(name.substr(dot + 1), 3);
  // A name ending in its only dot loses it: "README." becomes "README".
  return extension.empty() ? base : base + "." + extension;
}

// The folders and the file name a member is made under, inside the destination; empty, with
// `refusal` saying why, when its stored path would lead outside it (a root, a drive, "..") or
// holds a character no DOS name holds (a control character), or no name at all.
std::vector<std::string> MemberNames(const LzhMember& member, std::string_view& refusal) {
  // Set up front so that every early return carries a reason; the control character case replaces
  // it.
  refusal = "the name leads outside the destination";
  std::string_view path = member.Path;
  if (path.empty() || path[0] == '\\') return {};
  std::vector<std::string> names;
  for (const std::string& name : PathNames(path)) {
    if (name.empty() || name == ".") continue;
    // These checks run on the stored name, before DosForm changes it. One bad name refuses the
    // whole path, so "A\..\B" is turned down although it would stay inside.
    if (name == ".." || name.find(':') != std::string::npos) return {};
    for (char c : name)
      if (static_cast<uint8_t>(c) < 0x20) return refusal = "the name is no DOS name", std::vector<std::string>{};
    names.push_back(DosForm(name));
  }
  return names;
}

bool MatchesAny(const LzhMember& member, const std::vector<std::string>& patterns) {
  if (patterns.empty()) return true;
  std::string upperPath = Upper(member.Path);
  std::string upperName = Upper(LastName(member.Path));
  for (const std::string& pattern : patterns) {
    std::string upper = Upper(pattern);
    // A pattern with a folder in it can select a member by equalling its whole stored path;
    // wildcards are tried on the last name only. Both sides are upper-cased first, so case does
    // not matter.
    if (upper == upperPath || host::MatchesPattern(upperName, upper)) return true;
  }
  return false;
}

class Lha {
 public:
  Lha(Context& context, LhaOptions options) : context_(context), options_(std::move(options)) {}

  std::vector<std::string> Run() {
    const std::string archivePath = FullPath(context_.Current, options_.Archive);
    host::OpenResult archive = context_.Disk.Open(archivePath, OpenMode::kRead);
    if (!archive.File) {
      Problem("Archive not found: " + options_.Archive);
      return problems_;
    }
    LzhDirectory directory = ReadLzhDirectory(*archive.File);
    // Must come before any use of Patterns, or a folder given as destination would be matched
    // against member names and select nothing.
    TakeFolderAsDestination();
    if (options_.Command == 'l' || options_.Command == 'v') List(directory);
    else if (options_.Command == 't') Test(*archive.File, directory);
    else Extract(*archive.File, directory);
    // Reported last: the members read before the damage have been handled by then.
    if (!directory.Damage.empty())
      Problem(options_.Archive + ": broken archive (" + directory.Damage + "), the rest is not read");
    return problems_;
  }

 private:
  // "LHA x A:\GAME.LZH C:\GAME" without the final "\": an existing folder named where the
  // destination stands is the destination, not a member's name.
  void TakeFolderAsDestination() {
    if (!options_.Destination.empty() || options_.Patterns.empty() || host::HasWildcard(options_.Patterns[0])) return;
    host::DosSearch search;
    std::string full = FullPath(context_.Current, options_.Patterns[0]);
    if (!context_.Disk.FindFirst(full, host::attribute::kDirectory | host::attribute::kHidden, search) ||
        (search.Found.Attribute & host::attribute::kDirectory) == 0)
      return;
    // The "\" gives it the same form as a destination read from the command line.
    options_.Destination = options_.Patterns[0] + "\\";
    options_.Patterns.erase(options_.Patterns.begin());
  }

  void Problem(const std::string& line) {
    Say(context_, line);
    problems_.push_back(line);
  }

  void List(const LzhDirectory& directory) {
    Say(context_, " Name           Original   Packed  Ratio   Date     Time    Method CRC");
    Say(context_, "-------------- -------- -------- ------ -------- -------- ------ ----");
    uint64_t original = 0, packed = 0;
    int count = 0;
    for (const LzhMember& member : directory.Members) {
      if (!MatchesAny(member, options_.Patterns)) continue;
      std::string name(options_.Command == 'v' ? std::string_view(member.Path) : LastName(member.Path));
      // A name too long for its column gets a line of its own, and the figures follow under a
      // blank name, which keeps the columns aligned.
      if (name.size() > 14) {
        Say(context_, name);
        name.clear();
      }
      char line[128];
      // Date and time are unpacked from DOS bit fields: the year counts from 1980 and seconds are
      // stored halved. A date of 7790 has 15, 3 and 14 in its fields and shows as 95-03-14; the
      // year 2000 shows as 00.
      std::snprintf(line, sizeof line, "%-14s %8llu %8llu %5.1f%% %02d-%02d-%02d %02d:%02d:%02d %-6s %04X",
                    name.c_str(), static_cast<unsigned long long>(member.OriginalSize),
                    static_cast<unsigned long long>(member.PackedSize), Ratio(member.PackedSize, member.OriginalSize),
                    ((member.DosDate >> 9) + 80) % 100, (member.DosDate >> 5) & 15, member.DosDate & 31,
                    member.DosTime >> 11, (member.DosTime >> 5) & 63, (member.DosTime & 31) * 2, member.Method.c_str(),
                    member.Crc);
      Say(context_, line);
      original += member.OriginalSize;
      packed += member.PackedSize;
      ++count;
    }
    Say(context_, "-------------- -------- -------- ------");
    char total[96];
    std::snprintf(total, sizeof total, "%5d files    %8llu %8llu %5.1f%%", count,
                  static_cast<unsigned long long>(original), static_cast<unsigned long long>(packed),
                  Ratio(packed, original));
    Say(context_, total);
  }

  // t: decodes every member and checks its CRC, writing nothing.
  void Test(host::DosFile& archive, const LzhDirectory& directory) {
    int whole = 0;
    for (const LzhMember& member : directory.Members) {
      if (member.IsFolder() || !MatchesAny(member, options_.Patterns)) continue;
      // The sink accepts all data and drops it, so the decoder's verdict depends on the archive
      // alone.
      LzhDecodeResult decoded = DecodeLzhMember(archive, member, [](std::string_view) { return true; });
      if (decoded == LzhDecodeResult::kOk) ++whole;
      else
        Problem(member.Path + (decoded == LzhDecodeResult::kUnknownMethod ? ": unknown method " + member.Method
                                                                          : std::string(": CRC error")));
    }
    if (!options_.Quiet) Say(context_, std::to_string(whole) + " files tested, whole");
  }

  static double Ratio(uint64_t packed, uint64_t original) {
    // An empty member counts as 100%, which avoids dividing by zero; 250 bytes packed from 1000
    // give 25.0.
    return original == 0 ? 100.0 : 100.0 * static_cast<double>(packed) / static_cast<double>(original);
  }

  // The destination folder as a full DOS path that names can be added to.
  std::string DestinationFolder() const {
    std::string folder = FullPath(context_.Current, options_.Destination);
    // FullPath drops the final "\" except at a root, so it is put back here: "C:\OUT\" comes back
    // as "C:\OUT" and leaves as "C:\OUT\".
    if (!folder.empty() && folder.back() != '\\' && folder.back() != ':') folder += '\\';
    return folder;
  }

  // Makes the destination folder and those above it that are missing, as the archiver does
  // when it is told not to ask.
  void MakeFolders(const std::string& folder) {
    // Each "\" ends a prefix to create, parents first: "C:\A\B\" tries "C:", "C:\A" and "C:\A\B".
    // The last folder is reached only because DestinationFolder ends the path in "\". Results are
    // not looked at, so a folder that already exists does not stop the loop.
    for (size_t i = 1; i < folder.size(); ++i) {
      uint8_t c = static_cast<uint8_t>(folder[i]);
      if (host::IsSjisLead(c)) ++i;
      else if (c == '\\') context_.Disk.MakeDirectory(folder.substr(0, i));
    }
  }

  void Extract(host::DosFile& archive, const LzhDirectory& directory) {
    const std::string folder = DestinationFolder();
    if (!directory.Members.empty()) MakeFolders(folder);
    for (const LzhMember& member : directory.Members) {
      if (!MatchesAny(member, options_.Patterns)) continue;
      std::string_view refusal;
      std::vector<std::string> names = MemberNames(member, refusal);
      if (names.empty()) {
        Problem(member.Path + ": not extracted, " + std::string(refusal));
        continue;
      }
      // Keeps the file name alone. The list is not empty here, so end() - 1 is valid. Members of
      // the same name from different folders then share one target.
      if (!options_.Folders) names.erase(names.begin(), names.end() - 1);
      std::string target = folder;
      for (size_t i = 0; i + 1 < names.size(); ++i) {
        target += names[i];
        context_.Disk.MakeDirectory(target);
        target += '\\';
      }
      target += names.back();
      // A folder member has no data to decode; without Folders it leaves nothing behind.
      if (member.IsFolder()) {
        if (options_.Folders) context_.Disk.MakeDirectory(target);
        continue;
      }
      ExtractMember(archive, member, target);
    }
  }

  void ExtractMember(host::DosFile& archive, const LzhMember& member, const std::string& target) {
    LzhDecodeResult decoded = LzhDecodeResult::kOk;
    // Decoding runs inside the write callback, so a CRC error found at the very end can still
    // return false and keep a partial file from being taken as complete.
    WholeFileResult written = WriteWholeFile(context_.Disk, target, [&](host::DosFile& file) {
      decoded = DecodeLzhMember(archive, member, [&](std::string_view data) {
        host::IoResult put = file.Write(data.data(), data.size());
        // A short write counts as a failure even when no error is reported, as a full disk may
        // simply take fewer bytes.
        return put.Ok() && static_cast<size_t>(put.Count) == data.size();
      });
      return decoded == LzhDecodeResult::kOk;
    });
    // The decoder's result is examined first because it names the cause; a failed decode also
    // spoils the write. If the callback never ran, decoded is still kOk and the check of written
    // below catches it.
    switch (decoded) {
      case LzhDecodeResult::kOk: break;
      case LzhDecodeResult::kUnknownMethod: return Problem(member.Path + ": unknown method " + member.Method);
      case LzhDecodeResult::kCrcError: return Problem(member.Path + ": CRC error, not extracted");
      case LzhDecodeResult::kReadError: return Problem(member.Path + ": archive read error, not extracted");
      case LzhDecodeResult::kWriteError: return Problem(target + ": disk full, not extracted");
    }
    if (written != WholeFileResult::kWritten) return Problem(target + ": cannot be written");
    if (!options_.Quiet) Say(context_, "Melted   " + target);
  }

  Context& context_;
  LhaOptions options_;
  std::vector<std::string> problems_;
};

}  // namespace

bool IsLhaProgram(std::string_view program) {
  // Folder and case are ignored, so "C:\TOOLS\lha.exe" is accepted, but "LHA.BAT" is not.
  std::string name = Upper(LastName(program));
  return name == "LHA" || name == "LHARC" || name == "LHA.EXE" || name == "LHARC.EXE" || name == "LHA.COM" ||
         name == "LHARC.COM";
}

// An empty result means no problem was met; each early return gives one line, so a caller can tell
// that nothing was run.
std::vector<std::string> LhaCommand(Context& context, const Invocation& call) {
  LhaOptions options;
  if (!ReadLhaOptions(call.Words, options)) {
    Say(context, "Usage: LHA e|x|l|v|t [/switches] archive[.LZH] [destination\\] [names...]");
    return {"command line not understood"};
  }
  if (!IsBuiltInCommand(options.Command)) {
    std::string problem = "command ";
    problem += options.Command;
    problem += " is not built in here (only e, x, l, v and t)";
    Say(context, "LHA: " + problem);
    return {problem};
  }
  return Lha(context, std::move(options)).Run();
}

}  // namespace kolu::commands
