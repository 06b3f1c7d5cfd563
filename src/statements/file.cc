// File and program statements: COPY, DELETE, MKDIR, RMDIR, EXEC and HALT. A file that cannot
// be opened or created, a directory that cannot be made or removed and a program that cannot
// be started are passed over without a word; an error while data moves ends the program with
// the numbered I/O error report.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "console/text_screen.h"
#include "host/charset.h"
#include "host/command_runner.h"
#include "host/disk/disk.h"
#include "host/disk/dos_names.h"
#include "language/arguments.h"
#include "language/evaluators.h"
#include "language/scanners.h"
#include "language/tables.h"
#include "language/text_helpers.h"
#include "startup/program_end.h"
#include "startup/reporters.h"
#include "statements/statements.h"

namespace kolu::statements {
namespace {

using namespace language;
using host::OpenMode;

/// MKDIR and RMDIR hand DOS at most this much of their path.
constexpr size_t kDirectoryPathLimit = 127;
/// The command tail "/c " + program + " " + parameters holds at most 126 bytes.
constexpr size_t kCommandLimit = 126 - 3;


[[noreturn]] void FailIo(int err, bool writing, std::string_view path) {
  startup::IoError(startup::IoErrorFromErrno(err, writing), path);
}

// Where COPY puts the file: into a directory given with a final "\" or as a bare drive, into
// an existing directory named without one, else under the given name, every part cut to its
// DOS length.
std::string CopyTarget(host::Disk& disk, std::string_view source, std::string_view destination) {
  host::DosPathParts from = host::SplitDosPath(source);
  host::DosPathParts to = host::SplitDosPath(destination);
  if (to.Name.empty()) return to.Directory + from.Name + from.Extension;
  std::string given = to.Directory + to.Name + to.Extension;
  host::DosSearch search;
  if (disk.FindFirst(destination, host::attribute::kAll, search) &&
      search.Found.Attribute == host::attribute::kDirectory)
    return given + "\\" + from.Name + from.Extension;
  return given;
}

// Why a file statement was passed over, in a few words for the run report.
std::string Reason(int err) {
  switch (err) {
    case ENOENT: return "not found";
    case ENOTDIR: return "path not found";
    case EACCES:
    case EPERM: return "access denied";
    case EEXIST: return "already exists";
    case ENOTEMPTY: return "not empty";
    case EROFS: return "read-only medium";
    case ENOSPC: return "disk full";
    default: return std::strerror(err);
  }
}

// Records in the run report what a file statement passed over: a path on a drive without a
// folder counts as that drive's, since nothing on it can work.
void PassOver(RunState& state, host::ReportKind kind, std::string_view path, const std::string& text) {
  if (startup::NoteUnmappedDrive(state, path)) return;
  state.Report.Record(kind, state.LineNumber, text);
}

std::string Shown(std::string_view dosPath) { return host::SjisToUtf8(dosPath); }

// The one place where COPY says that it copied only part of a file: the disk took fewer bytes
// than the source holds.
void ReportShortCopy(RunState& state, std::string_view source, std::string_view target, int64_t written,
                     int64_t size) {
  state.Report.Record(host::ReportKind::kCopyShort, state.LineNumber,
                      "COPY: " + Shown(target) + " took " + std::to_string(written) + " of the " +
                          std::to_string(size) + " bytes of " + Shown(source) + " (disk full); the copy was removed");
}

// Closes a file of a statement; a failure ends the program.
void CloseFile(host::DosFile& file, bool writing, std::string_view path) {
  if (int err = file.Close()) FailIo(err, writing, path);
}

// The command line for the host's interpreter: the program, when it is a DOS path with a drive
// letter, as the host path it stands for (one quoted word); the rest as the script wrote it.
std::string HostCommand(host::Disk& disk, std::string_view command, size_t programLength) {
  size_t start = 0;
  while (start < programLength && IsBlank(command[start])) ++start;
  bool drivePath = start + 1 < programLength && command[start + 1] == ':' &&
                   ((command[start] | 0x20) >= 'a' && (command[start] | 0x20) <= 'z');
  if (!drivePath) return host::SjisToHostText(command);
  size_t end = start;
  while (end < programLength && !IsBlank(command[end])) ++end;
  std::optional<std::string> program = disk.Resolve(command.substr(start, end - start));
  if (!program) return host::SjisToHostText(command);
  return host::SjisToHostText(command.substr(0, start)) + host::ShellQuote(*program) +
         host::SjisToHostText(command.substr(end));
}

}  // namespace

// COPY(source, destination): copies one file; a directory as destination takes it under its own
// name. The copy is written beside the destination under a name of its own and takes the
// destination's name only when it is whole: an existing file stays as it was until then, and a
// copy cut short (the disk full) is removed again. A destination that is the source itself is
// left alone.
void CopyStatement(RunState& state, const CountedString& line) {
  TakeArguments(state, line, 2);
  const CountedString first = state.ArgSlots[1], second = state.ArgSlots[2];
  const CountedString source = VariableFirstText(state, first);
  const CountedString destination = VariableFirstText(state, second);
  host::Disk& disk = *state.Host.Disk;
  const std::string target = CopyTarget(disk, source.View(), destination.View());

  // A copy only reads its source: a read-only source (a CD, an unpacked archive) is copied too.
  host::OpenResult from = disk.Open(source.View(), OpenMode::kRead);
  if (!from.File) {
    PassOver(state, host::ReportKind::kCopySourceMissing, source.View(),
             "COPY: source " + Shown(source.View()) +
                 (from.Error == ENOENT ? " not found" : " cannot be opened (" + Reason(from.Error) + ")") +
                 "; nothing copied");
    return;
  }
  if (disk.SameFile(*from.File, target)) {
    CloseFile(*from.File, false, source.View());
    return;
  }
  const host::StampResult before = from.File->Stamp();
  host::ReplacementResult to = disk.BeginReplacement(target, "");
  if (!to.File) {
    CloseFile(*from.File, false, source.View());
    PassOver(state, host::ReportKind::kCopyNotCreated, target,
             "COPY: destination " + Shown(target) + " cannot be created (" + Reason(to.Error) + "); " +
                 Shown(source.View()) + " not copied");
    return;
  }
  host::CopyResult copied = from.File->CopyTo(to.File->File());
  if (copied.Error != 0) FailIo(copied.Error, copied.InWrite, copied.InWrite ? target : source.View());
  CloseFile(*from.File, false, source.View());
  if (before.Ok() && copied.Count < before.Stamp.Size) {
    // The disk took fewer bytes than the source holds: the short copy goes (with the
    // replacement), the destination keeps what it held, and the script goes on.
    ReportShortCopy(state, source.View(), target, copied.Count, before.Stamp.Size);
    return;
  }
  // An installer copies many files: each is whole under its name when the program ends, and
  // the host puts them on its disk in its own time, as cp leaves them.
  if (int err = to.File->Complete()) FailIo(err, true, target);
  if (int err = to.File->Place(false)) FailIo(err, true, target);
}

// DELETE(file): removes one file; a missing, read-only or wildcard name does nothing.
void DeleteStatement(RunState& state, const CountedString& line) {
  TakeArguments(state, line, 1);
  const CountedString first = state.ArgSlots[1];
  const CountedString path = VariableFirstText(state, first);
  host::Disk& disk = *state.Host.Disk;
  host::OpenResult file = disk.Open(path.View(), OpenMode::kReadWrite);
  if (!file.File) {
    PassOver(state, host::ReportKind::kDeleteFailed, path.View(),
             "DELETE: " + Shown(path.View()) + " not deleted (" + Reason(file.Error) + ")");
    return;
  }
  CloseFile(*file.File, true, path.View());
  if (int err = disk.Delete(path.View())) FailIo(err, true, path.View());
}

// MKDIR(directory): makes a directory; a refusal is passed over.
void MkdirStatement(RunState& state, const CountedString& line) {
  TakeArguments(state, line, 1);
  const CountedString first = state.ArgSlots[1];
  const CountedString path = VariableFirstText(state, first);
  const std::string_view given = path.View().substr(0, kDirectoryPathLimit);
  if (int err = state.Host.Disk->MakeDirectory(given))
    PassOver(state, host::ReportKind::kMkdirFailed, given, "MKDIR: " + Shown(given) + " not made (" + Reason(err) + ")");
}

// RMDIR(directory): removes an empty directory; a refusal is passed over.
void RmdirStatement(RunState& state, const CountedString& line) {
  TakeArguments(state, line, 1);
  const CountedString first = state.ArgSlots[1];
  const CountedString path = VariableFirstText(state, first);
  const std::string_view given = path.View().substr(0, kDirectoryPathLimit);
  if (int err = state.Host.Disk->RemoveDirectory(given))
    PassOver(state, host::ReportKind::kRmdirFailed, given, "RMDIR: " + Shown(given) + " not removed (" + Reason(err) + ")");
}

// EXEC(program, parameters): runs "<program> <parameters>" through the command interpreter and
// waits for its end. Whether it started and how it ended are not looked at; whatever the child
// wrote stays on the screen.
void ExecStatement(RunState& state, const CountedString& line) {
  TakeArguments(state, line, 2);
  const CountedString first = state.ArgSlots[1], second = state.ArgSlots[2];
  const CountedString program = VariableFirstText(state, first);
  const CountedString parameters = VariableFirstText(state, second);
  std::string command = program.Str() + " " + parameters.Str();
  command.resize(std::min(command.size(), kCommandLimit));
  size_t programLength = std::min(static_cast<size_t>(program.Length()), command.size());
  // What the script drew so far stays in view while the child runs.
  console::PresentScreen(state);
  const int status = state.Host.Runner->Run(HostCommand(*state.Host.Disk, command, programLength));
  // The statement does not look at how the program ended; the run report notes one that never
  // started (the interpreter's own 126 and 127 say the program could not be run or found).
  if (status == -1 || status == 126 || status == 127) {
    const std::string why = status == -1 ? "the command interpreter could not be started"
                            : status == 127 ? "program not found"
                                            : "program cannot be run";
    state.Report.Record(host::ReportKind::kProgramNotStarted, state.LineNumber,
                        "EXEC: " + Shown(command) + " not started (" + why + ")");
  }
}

// HALT: the end of the program; nothing after the keyword is looked at.
void HaltStatement(RunState&) { startup::EndProgram(); }

}  // namespace kolu::statements
