// The statement loop: reads the body line by line, classifies each line and runs it.
#pragma once

#include "engine/keywords.h"
#include "language/scanners.h"
#include "language/text_helpers.h"
#include "run/run_state.h"

namespace kolu::engine {

/// A comment line (";" first), a blank line or END: the loop passes over it.
inline bool PassedOver(const CountedString& line) {
  if (line.Length() > 0 && line[0] == ';') return true;
  bool blank = true;
  for (int i = 0; i < line.Length() && blank; ++i) blank = language::IsBlank(line[i]);
  return blank || line == "END";
}

/// What a body line is, as the statement loop tells it, in this order.
enum class LineKind : uint8_t {
  kControl,     ///< slot 1 of the split line is a control word, as written
  kAssignment,  ///< an "=" outside quotes
  kBlockEnd,    ///< the leading word is a block end
  kStatement,   ///< the leading word is a statement word
  kNoStatement  ///< anything else (an unknown word, a value word alone): nothing runs
};

/// A body line's kind and the entries of the keyword index that decided it.
struct LineClass {
  LineKind Kind;
  const ControlWord* Control = nullptr;  ///< kControl
  const BlockEnd* End = nullptr;         ///< kBlockEnd
  const Keyword* Word = nullptr;         ///< kStatement; kNoStatement: the value word, or null
  /// The control word or the block end the line is (kControl and kBlockEnd only).
  BlockWord Block() const { return Control != nullptr ? Control->Id : End->Id; }
};

/// Tells what a body line that is not passed over is, from slot 1 of its split (`firstWord`)
/// and its text. The statement loop, the line trace and the script checker all ask this, so
/// that a line is one thing to all three.
inline LineClass ClassifyLine(const CountedString& firstWord, const CountedString& line) {
  if (const ControlWord* control = FindControlWord(firstWord)) return {LineKind::kControl, control};
  if (language::HasAssignment(line)) return {LineKind::kAssignment};
  const CountedString word = language::LeadingWord(line);
  if (const BlockEnd* end = FindBlockEnd(word)) return {LineKind::kBlockEnd, nullptr, end};
  const Keyword* keyword = FindKeyword(word);
  const bool statement = keyword != nullptr && keyword->Statement != nullptr;
  return {statement ? LineKind::kStatement : LineKind::kNoStatement, nullptr, nullptr, keyword};
}

/// Executes the script from the line after BEGIN to the end of the file.
void RunScript(RunState& state);
/// Executes one line of the body (the loop's step 3 for a line already read).
void HandleLine(RunState& state, const CountedString& line);

}  // namespace kolu::engine
