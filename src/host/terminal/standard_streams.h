// The three standard streams of the program: present from the start, and a standard output that
// fails counted as a failure of the run.
#pragma once

namespace kolu::host {

/// The exit code of a run whose messages could not all be written to standard output (closed,
/// a full disk, a pipe nobody reads): EX_IOERR of sysexits.h.

/// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed. It must come before
/// the program opens anything: a file opened later would take the place of a standard stream
/// (the keyboard would read the script's bytes, messages would go into the text file).
void OpenClosedStandardStreams();

/// True when standard output was closed when the program started: what is written to it is
/// lost, and that is a write failure like any other.
bool StandardOutputWasClosed();

}  // namespace kolu::host
