// A command line as the command processor reads it: the program word and its tail, and the
// words of the tail as a DOS program is handed them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kolu::commands {

/// The words of a command tail. Blanks and tabs separate words. A double quote starts or ends
/// a quoted stretch in which blanks belong to the word; the quotes themselves are left out
/// (as the start-up code of DOS C programs reads its tail). "<", ">" and "|" are ordinary
/// characters: nothing is redirected or piped. The byte after a Shift-JIS lead byte is never
/// a separator or a quote.
std::vector<std::string> SplitCommandTail(std::string_view tail);

/// True for a word that is a switch of a DOS command: "/" and at least one more byte.
bool IsSwitch(std::string_view word);

/// The text without a lead byte at its end whose second byte a cut took away.
std::string DropPartialCharacter(std::string_view text);

/// The first bytes of the text, at most `limit`, never half a double-byte character.
std::string CutText(std::string_view text, size_t limit);

/// The text upper-cased the DOS way (the byte after a Shift-JIS lead byte kept).
std::string Upper(std::string_view text);

/// The last name of a DOS path: the text after the last "\", "/" or ":".
std::string_view LastName(std::string_view path);

/// The command tail EXEC builds holds at most this many bytes ("/c " + 123 = 126).
inline constexpr size_t kCommandLimit = 123;

/// The program word and the tail of a command line (Shift-JIS): the first word after leading
/// blanks, and the rest from the blank after it.
struct CommandLine {
  std::string Program;
  std::string Tail;
};

/// The first word of the line (after leading blanks) and the rest from the blank after it.
CommandLine SplitProgram(std::string_view line);
/// Builds EXEC's command line: program + " " + parameters cut to kCommandLimit bytes, no cut
/// splitting a double-byte character; "COMMAND.COM /C" in front is taken away.
CommandLine MakeCommandLine(std::string_view program, std::string_view parameters);

/// Reads one command line as the command processor does: the first word is the program,
/// "COMMAND.COM /C" in front is taken away, "CD..", "CD\\X" and "ECHO." are parted after the name.
CommandLine ReadCommandLine(std::string_view line);

}  // namespace kolu::commands
