// File and program statements: COPY, DELETE, MKDIR, RMDIR, EXEC and HALT. A file that cannot
// be opened or created, a directory that cannot be made or removed and a program that cannot
// be started are passed over without a word; an error while data moves ends the program with
// the numbered I/O error report.
#include <cerrno>
#include <cstring>
#include <string>

#include "commands/program.h"
#include "console/text_screen.h"
#include "host/disk/disk.h"
#include "host/disk/dos_names.h"
#include "host/text/charset.h"
#include "language/arguments.h"
#include "language/evaluators.h"
#include "language/scanners.h"
#include "language/tables.h"
#include "language/text_helpers.h"
#include "run/program_end.h"
#include "run/reporters.h"
#include "statements/argument_forms.h"
#include "statements/statements.h"

namespace kolu::statements {
namespace {

using namespace language;
using host::OpenMode;
using run::CloseFile;
using run::FailIo;

/// MKDIR and RMDIR hand DOS at most this much of their path.
constexpr size_t kDirectoryPathLimit = 127;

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
    case ENOENT: return "file not found";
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

// Whether the folder a path names its entry in is there (a drive's root always is).
bool FolderThere(host::Disk& disk, std::string_view path) {
  std::string folder(host::DirectoryPart(path));
  if (folder.empty() || folder == "\\" || (folder.size() <= 3 && folder.size() >= 2 && folder[1] == ':')) return true;
  if (folder.back() == '\\') folder.pop_back();
  host::DosSearch search;
  return disk.FindFirst(folder, host::attribute::kAll, search) &&
         (search.Found.Attribute & host::attribute::kDirectory);
}

// Why a file statement failed on `path`, by the DOS error's name: a missing entry in a folder
// that is there is "file not found" (2), one whose folder is missing "path not found" (3).
std::string Reason(host::Disk& disk, std::string_view path, int err) {
  if (err == ENOENT && !FolderThere(disk, path)) return "path not found";
  return Reason(err);
}

// Records in the run report what a file statement passed over: a path on a drive without a
// folder counts as that drive's, since nothing on it can work.
void PassOver(RunState& state, host::ReportKind kind, std::string_view path, const std::string& text) {
  if (run::NoteUnmappedDrive(state, path)) return;
  state.Report.Record(kind, state.LineNumber, text);
}

std::string Shown(std::string_view dosPath) { return host::SjisShown(dosPath); }

// The one place where COPY says that it copied only part of a file: the disk took fewer bytes
// than the source holds.
void ReportShortCopy(RunState& state, std::string_view source, std::string_view target, int64_t written, int64_t size) {
  state.Report.Record(host::ReportKind::kCopyShort, state.LineNumber,
                      "COPY: " + Shown(target) + " took " + std::to_string(written) + " of the " +
                          std::to_string(size) + " bytes of " + Shown(source) + " (disk full); the copy was removed");
}

}  // namespace

// COPY(source, destination): copies one file; a directory as destination takes it under its own
// name. The copy is written beside the destination under a name of its own and takes the
// destination's name only when it is whole: an existing file stays as it was until then, and a
// copy cut short (the disk full) is removed again. A destination that is the source itself is
// left alone.
void CopyStatement(RunState& state, const CountedString& line) {
  TakeArguments(state, line, forms::kCopy);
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
                 (from.Error == ENOENT && FolderThere(disk, source.View())
                      ? " not found"
                      : " cannot be opened (" + Reason(disk, source.View(), from.Error) + ")") +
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
             "COPY: destination " + Shown(target) + " cannot be created (" + Reason(disk, target, to.Error) + "); " +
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
  TakeArguments(state, line, forms::kDelete);
  const CountedString first = state.ArgSlots[1];
  const CountedString path = VariableFirstText(state, first);
  host::Disk& disk = *state.Host.Disk;
  host::OpenResult file = disk.Open(path.View(), OpenMode::kReadWrite);
  if (!file.File) {
    PassOver(state, host::ReportKind::kDeleteFailed, path.View(),
             "DELETE: " + Shown(path.View()) + " not deleted (" + Reason(disk, path.View(), file.Error) + ")");
    return;
  }
  CloseFile(*file.File, true, path.View());
  if (int err = disk.Delete(path.View())) FailIo(err, true, path.View());
}

// MKDIR(directory): makes a directory; a refusal is passed over.
void MkdirStatement(RunState& state, const CountedString& line) {
  TakeArguments(state, line, forms::kMkdir);
  const CountedString first = state.ArgSlots[1];
  const CountedString path = VariableFirstText(state, first);
  const std::string_view given = path.View().substr(0, kDirectoryPathLimit);
  if (int err = state.Host.Disk->MakeDirectory(given))
    PassOver(state, host::ReportKind::kMkdirFailed, given,
             "MKDIR: " + Shown(given) + " not made (" + Reason(*state.Host.Disk, given, err) + ")");
}

// RMDIR(directory): removes an empty directory; a refusal is passed over.
void RmdirStatement(RunState& state, const CountedString& line) {
  TakeArguments(state, line, forms::kRmdir);
  const CountedString first = state.ArgSlots[1];
  const CountedString path = VariableFirstText(state, first);
  const std::string_view given = path.View().substr(0, kDirectoryPathLimit);
  if (int err = state.Host.Disk->RemoveDirectory(given))
    PassOver(state, host::ReportKind::kRmdirFailed, given,
             "RMDIR: " + Shown(given) + " not removed (" + Reason(*state.Host.Disk, given, err) + ")");
}

// EXEC(program, parameters): runs "<program> <parameters>" as the command processor would: its
// own commands and the LZH archiver built in, a Linux program with the words of the parameters
// as its arguments (no shell in between), else the KOLU_SHELL program; what cannot run is noted
// for the report after the run. How a child ended is not looked at; whatever it wrote stays on
// the screen.
void ExecStatement(RunState& state, const CountedString& line) {
  TakeArguments(state, line, forms::kExec);
  const CountedString first = state.ArgSlots[1], second = state.ArgSlots[2];
  const CountedString program = VariableFirstText(state, first);
  const CountedString parameters = VariableFirstText(state, second);
  commands::ProgramContext context{{*state.Host.Disk, *state.Host.Console, *state.Host.Current},
                                   *state.Host.Runner,
                                   state.Report,
                                   state.LineNumber,
                                   // What the script drew so far stays in view while the child runs.
                                   [&state] { console::PresentScreen(state); }};
  commands::RunProgram(context, commands::MakeCommandLine(program.View(), parameters.View()));
}

// HALT: the end of the program; nothing after the keyword is looked at.
void HaltStatement(RunState&) { run::EndProgram(); }

}  // namespace kolu::statements
