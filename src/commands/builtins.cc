#include "commands/builtins.h"

#include <array>

#include "commands/command_line.h"
#include "commands/messages.h"
#include "host/disk/current_drive.h"
#include "host/disk/disk.h"
#include "host/disk/dos_names.h"
#include "host/dos_console.h"
#include "host/text/charset.h"

namespace kolu::commands {
namespace {

// ECHO [text]: the text as written; ECHO alone says that echo is on; ON and OFF say nothing.
void EchoCommand(Context& context, const Invocation& call) {
  const std::vector<std::string>& words = call.Words;
  if (words.empty()) return Say(context, messages::kEchoOn);
  if (words.size() == 1 && (Upper(words[0]) == "ON" || Upper(words[0]) == "OFF")) return;
  Say(context, call.Tail.substr(1));
}

// VER: the version of the command processor, between blank lines.
void VerCommand(Context& context, const Invocation&) {
  Say(context, "");
  Say(context, messages::kVersion);
  Say(context, "");
}

// CLS: clears the screen through the console's escape sequence.
void ClsCommand(Context& context, const Invocation&) { context.Console.Write("\x1b[2J"); }

// MD directory: makes one directory.
void MdCommand(Context& context, const Invocation& call) {
  std::vector<std::string> operands = Operands(call.Words);
  if (operands.empty()) return Say(context, messages::kParameterMissing);
  if (operands.size() > 1) return Say(context, messages::kTooManyParameters);
  if (context.Disk.MakeDirectory(FullPath(context.Current, operands[0])) != 0)
    Say(context, messages::kCannotMakeDirectory);
}

// RD directory: removes one empty directory; the current directory of its drive stays.
void RdCommand(Context& context, const Invocation& call) {
  std::vector<std::string> operands = Operands(call.Words);
  if (operands.empty()) return Say(context, messages::kParameterMissing);
  if (operands.size() > 1) return Say(context, messages::kTooManyParameters);
  std::string full = FullPath(context.Current, operands[0]);
  const bool current = Upper(full) == Upper(FullPath(context.Current, full.substr(0, 2)));
  if (current || context.Disk.RemoveDirectory(full) != 0) Say(context, messages::kCannotRemoveDirectory);
}

// CD [drive:][path]: changes the current directory of a drive (not the current drive); without
// a path it shows the current directory.
void CdCommand(Context& context, const Invocation& call) {
  std::vector<std::string> operands = Operands(call.Words);
  if (operands.size() > 1) return Say(context, messages::kTooManyParameters);
  const std::string given = operands.empty() ? "" : operands[0];
  if (given.empty() || (given.size() == 2 && DriveOf(given) != 0)) {
    const std::string drive = FullPath(context.Current, given).substr(0, 3);
    if (context.Disk.Stamp(drive).Error != 0) return Say(context, messages::kInvalidDrive);
    return Say(context, FullPath(context.Current, given));
  }
  if (host::ChangeDirectory(context.Disk, context.Current, given) != 0) Say(context, messages::kInvalidDirectory);
}

// X: makes drive X the current drive.
void DriveCommand(Context& context, const Invocation& call) {
  if (!host::ChangeDrive(context.Disk, context.Current, call.Name[0])) Say(context, messages::kInvalidDrive);
}

struct Entry {
  std::string_view Name;
  Builtin Command;
};

constexpr Entry kBuiltins[] = {
    {"COPY", CopyCommand}, {"DEL", DelCommand},  {"ERASE", DelCommand}, {"MD", MdCommand},      {"MKDIR", MdCommand},
    {"RD", RdCommand},     {"RMDIR", RdCommand}, {"REN", RenCommand},   {"RENAME", RenCommand}, {"TYPE", TypeCommand},
    {"ECHO", EchoCommand}, {"CD", CdCommand},    {"CHDIR", CdCommand},  {"VER", VerCommand},    {"CLS", ClsCommand},
};

}  // namespace

std::vector<std::string> Operands(const std::vector<std::string>& words) {
  std::vector<std::string> operands;
  for (const std::string& word : words)
    if (!IsSwitch(word)) operands.push_back(word);
  return operands;
}

void Say(Context& context, std::string_view line) {
  std::string text(line);
  text += "\r\n";
  context.Console.Write(text);
}

Builtin FindBuiltin(std::string_view name) {
  std::string upper = Upper(name);
  if (upper.size() == 2 && upper[1] == ':' && upper[0] >= 'A' && upper[0] <= 'Z') return DriveCommand;
  for (const Entry& entry : kBuiltins)
    if (entry.Name == upper) return entry.Command;
  return nullptr;
}

std::string ApplyNameTemplate(std::string_view name, std::string_view nameTemplate) {
  auto split = [](std::string_view text) {
    size_t dot = text.find('.');
    return dot == std::string_view::npos ? std::pair{text, std::string_view()}
                                         : std::pair{text.substr(0, dot), text.substr(dot + 1)};
  };
  auto apply = [](std::string_view part, std::string_view pattern) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
      if (pattern[i] == '*') {
        if (i < part.size()) out.append(part.substr(i));
        break;
      }
      if (pattern[i] != '?') out += pattern[i];
      else if (i < part.size()) out += part[i];
    }
    // A "?" that took only the first byte of a double-byte character does not keep half of it.
    return DropPartialCharacter(out);
  };
  auto [base, extension] = split(name);
  auto [baseTemplate, extensionTemplate] = split(nameTemplate);
  std::string result = apply(base, baseTemplate);
  std::string ext = apply(extension, extensionTemplate);
  if (!ext.empty()) result += "." + ext;
  return result;
}

}  // namespace kolu::commands
