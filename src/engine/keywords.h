// The keyword index: every word the statement loop acts on, with its handler. The loop and the
// script checker both ask it, so that a word means one thing to both.
//
// Three kinds of word, each matched against a different text of the line:
//  - keywords (statements and value statements) against the leading word: the first word
//    upper-cased, ending at "(", a space or CR (`language::LeadingWord`), so any letter case;
//  - control words (FOR, IF, CASE, GOTO) against slot 1 of the line split at spaces, as written;
//  - block ends (FOREND, ENDIF, ENDELSE, CASEEND) against the leading word, so any letter case.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "run/run_state.h"

namespace kolu::engine {

struct Keyword {
  std::string_view Word;
  /// Runs the word as a statement line; null when the word is no statement.
  void (*Statement)(RunState& state, const CountedString& line);
  /// The text the word delivers to a STRING target, from the assignment's right part; null when
  /// it delivers none.
  CountedString (*StringValue)(RunState& state, const CountedString& rightPart);
  /// The number the word delivers to a WORD target, from the whole line. It runs whatever the
  /// target's kind, before the target is known to be WORD; null when it delivers none.
  uint16_t (*NumberValue)(RunState& state, const CountedString& line);
  /// A value word: a STRING assignment whose value begins with it belongs to the word and is
  /// never read as text; without a StringValue the target keeps its value.
  bool ValueWord;
};

/// The words that open, close or leave a block: the control words and the block ends. A switch
/// over it names every word and has no default, so that the compiler (-Wswitch) shows each
/// place a new word must be taught to.
enum class BlockWord : uint8_t { kFor, kIf, kCase, kGoto, kForEnd, kEndIf, kEndElse, kCaseEnd };

struct ControlWord {
  std::string_view Word;
  BlockWord Id;
  void (*Handler)(RunState& state, const CountedString& line);
  /// False for GOTO, which does nothing in the skipped branch of an IF.
  bool RunsInSkippedIf;
};

struct BlockEnd {
  std::string_view Word;
  BlockWord Id;
  /// Runs on every line that is the word, in a skipped branch as well.
  void (*Rule)(RunState& state);
};

std::span<const Keyword> Keywords();
std::span<const ControlWord> ControlWords();
std::span<const BlockEnd> BlockEnds();

/// The keyword that a leading word is; null for none.
const Keyword* FindKeyword(const CountedString& leadingWord);
/// The control word that slot 1 of a split line is; null for none.
const ControlWord* FindControlWord(const CountedString& firstWord);
/// The block end that a leading word is; null for none.
const BlockEnd* FindBlockEnd(const CountedString& leadingWord);

inline bool IsStatementWord(const CountedString& leadingWord) {
  const Keyword* keyword = FindKeyword(leadingWord);
  return keyword != nullptr && keyword->Statement != nullptr;
}
inline bool IsValueWord(const CountedString& leadingWord) {
  const Keyword* keyword = FindKeyword(leadingWord);
  return keyword != nullptr && keyword->ValueWord;
}
inline bool IsControlWord(const CountedString& firstWord) { return FindControlWord(firstWord) != nullptr; }
inline bool IsBlockEnd(const CountedString& leadingWord) { return FindBlockEnd(leadingWord) != nullptr; }

}  // namespace kolu::engine
