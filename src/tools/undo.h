// kolu --undo FILE: takes back the changes an installation's journal recorded, the last first,
// and reports each step. A file that changed since the installation wrote it is left (and
// reported) unless forced; undoing twice changes nothing the second time.
#pragma once

#include <string>

#include "host/disk/disk.h"
#include "tools/journal_file.h"

namespace kolu::tools {

struct UndoResult {
  /// One line per step, for standard output.
  std::string Report;
  /// Steps that were left: files changed since, folders no longer empty, failures.
  int Left = 0;
};

/// Checks every record before an undo: each path stays on the drives the journal names (a DOS
/// path from a drive's root without "." or ".." names; a host path only the text file's own),
/// and each temporary name is a name in its folder. The line naming the first record that
/// fails, or empty.
std::string CheckJournal(const JournalContent& journal);

/// Undoes the records of a journal on `disk`, which must serve the drives the installation ran
/// with.
UndoResult Undo(host::Disk& disk, const JournalContent& journal, bool force);

/// The whole of kolu --undo: reads the journal, sets up the drives it names, undoes, reports on
/// standard output (errors on standard error); the exit code.
int RunUndo(const std::string& journalName, bool force);

}  // namespace kolu::tools
