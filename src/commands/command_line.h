// The command tail of a DOS program, as the command processor hands it on: the words of the
// text after the program's name.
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

}  // namespace kolu::commands
