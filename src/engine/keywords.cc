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

// Statements first, then the value statements.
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
    {"FOR", BlockWord::kFor, ForStatement, true},
    {"IF", BlockWord::kIf, IfStatement, true},
    {"CASE", BlockWord::kCase, CaseStatement, true},
    {"GOTO", BlockWord::kGoto, GotoStatement, false},
};

constexpr BlockEnd kBlockEnds[] = {
    {"FOREND", BlockWord::kForEnd, ForEndRule},
    {"ENDIF", BlockWord::kEndIf, EndIfRule},
    {"ENDELSE", BlockWord::kEndElse, EndElseRule},
    {"CASEEND", BlockWord::kCaseEnd, CaseEndRule},
};

// The entries of a table grouped by first letter, so that a lookup compares only the words that
// begin like the one sought: every line of a script asks the index at least once.
template <typename Entry, size_t N>
class LetterIndex {
 public:
  constexpr explicit LetterIndex(const Entry (&table)[N]) : table_(table) {
    uint8_t counts[kLetters] = {};
    for (const Entry& entry : table) ++counts[Letter(entry.Word)];
    for (int c = 0; c < kLetters; ++c) start_[c + 1] = static_cast<uint8_t>(start_[c] + counts[c]);
    uint8_t next[kLetters] = {};
    for (int c = 0; c < kLetters; ++c) next[c] = start_[c];
    for (size_t i = 0; i < N; ++i) order_[next[Letter(table[i].Word)]++] = static_cast<uint8_t>(i);
  }
  const Entry* Find(std::string_view word) const {
    if (word.empty() || word[0] < 'A' || word[0] > 'Z') return nullptr;
    const int c = word[0] - 'A';
    for (int k = start_[c]; k < start_[c + 1]; ++k)
      if (table_[order_[k]].Word == word) return &table_[order_[k]];
    return nullptr;
  }

 private:
  static constexpr int kLetters = 26;
  static constexpr int Letter(std::string_view word) { return word[0] - 'A'; }
  const Entry (&table_)[N];
  uint8_t start_[kLetters + 1] = {};
  uint8_t order_[N] = {};
};

constexpr LetterIndex kKeywordIndex(kKeywords);
constexpr LetterIndex kControlIndex(kControlWords);
constexpr LetterIndex kBlockEndIndex(kBlockEnds);

}  // namespace

std::span<const Keyword> Keywords() { return kKeywords; }
std::span<const ControlWord> ControlWords() { return kControlWords; }
std::span<const BlockEnd> BlockEnds() { return kBlockEnds; }

const Keyword* FindKeyword(const CountedString& leadingWord) { return kKeywordIndex.Find(leadingWord.View()); }
const ControlWord* FindControlWord(const CountedString& firstWord) { return kControlIndex.Find(firstWord.View()); }
const BlockEnd* FindBlockEnd(const CountedString& leadingWord) { return kBlockEndIndex.Find(leadingWord.View()); }

}  // namespace kolu::engine
