#include "engine/keywords.h"

#include "engine/control.h"
#include "statements/statements.h"

namespace kolu::engine {

using namespace statements;

namespace {

void Cls(RunState& state, const CountedString&) { ClsStatement(state); }
void Halt(RunState& state, const CountedString&) { HaltStatement(state); }
uint16_t GetDosLine(RunState& state, const CountedString&) { return GetDosLineStatement(state); }

constexpr bool kValue = true;

// Statements first, in the order the loop used to test them, then the value statements.
// COPY, DELETE, MKDIR, RMDIR, INC, DEC, PAUSE, CLS and APPEND are value words without a value:
// "S = COPY(...)" runs nothing and leaves S as it was. GETDOSLINE is no value word: as the value
// of a STRING target it is read as text.
constexpr Keyword kKeywords[] = {
    {"PRINT", PrintStatement, nullptr, nullptr, false},
    {"BOX", BoxStatement, nullptr, nullptr, false},
    {"EXCHANGE", ExchangeStatement, nullptr, nullptr, false},
    {"COPY", CopyStatement, nullptr, nullptr, kValue},
    {"DELETE", DeleteStatement, nullptr, nullptr, kValue},
    {"MKDIR", MkdirStatement, nullptr, nullptr, kValue},
    {"RMDIR", RmdirStatement, nullptr, nullptr, kValue},
    {"INC", IncStatement, nullptr, nullptr, kValue},
    {"DEC", DecStatement, nullptr, nullptr, kValue},
    {"PAUSE", PauseStatement, nullptr, nullptr, kValue},
    {"CLS", Cls, nullptr, nullptr, kValue},
    {"EXEC", ExecStatement, nullptr, nullptr, false},
    {"HALT", Halt, nullptr, nullptr, false},
    {"LOCATE", LocateStatement, nullptr, nullptr, false},
    {"PUTS", PutsStatement, nullptr, nullptr, false},
    {"APPEND", AppendStatement, nullptr, nullptr, kValue},
    {"COLOR", ColorStatement, nullptr, nullptr, false},
    {"INPUT", nullptr, InputStatement, nullptr, kValue},
    {"ENV", nullptr, EnvStatement, nullptr, kValue},
    {"FILESELECT", nullptr, FileSelectStatement, nullptr, kValue},
    {"DIRSELECT", nullptr, DirSelectStatement, nullptr, kValue},
    {"SELECT", nullptr, SelectStatement, nullptr, kValue},
    {"CUT", nullptr, CutStatement, nullptr, kValue},
    {"GETSTRING", nullptr, GetStringStatement, nullptr, kValue},
    {"LENGTH", nullptr, nullptr, LengthStatement, kValue},
    {"GETDOSLINE", nullptr, nullptr, GetDosLine, false},
};

// Control words are matched as written, unlike statement words: the first word of the split
// line is not upper-cased, so "if A = 1 then" is an assignment to IFA and "goto X" does nothing,
// which existing scripts rely on.
constexpr ControlWord kControlWords[] = {
    {"FOR", ForStatement, true},
    {"IF", IfStatement, true},
    {"CASE", CaseStatement, true},
    {"GOTO", GotoStatement, false},
};

constexpr BlockEnd kBlockEnds[] = {
    {"FOREND", ForEndRule},
    {"ENDIF", EndIfRule},
    {"ENDELSE", EndElseRule},
    {"CASEEND", CaseEndRule},
};

template <typename Entry, size_t N>
const Entry* Find(const Entry (&table)[N], const CountedString& word) {
  const std::string_view text = word.View();
  for (const Entry& entry : table)
    if (entry.Word == text) return &entry;
  return nullptr;
}

}  // namespace

std::span<const Keyword> Keywords() { return kKeywords; }
std::span<const ControlWord> ControlWords() { return kControlWords; }
std::span<const BlockEnd> BlockEnds() { return kBlockEnds; }

const Keyword* FindKeyword(const CountedString& leadingWord) { return Find(kKeywords, leadingWord); }
const ControlWord* FindControlWord(const CountedString& firstWord) { return Find(kControlWords, firstWord); }
const BlockEnd* FindBlockEnd(const CountedString& leadingWord) { return Find(kBlockEnds, leadingWord); }

}  // namespace kolu::engine
