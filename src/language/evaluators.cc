/*
 * Reads script numbers, works out string and number expressions and splits conditions, going
 * through the text byte by byte. `EvalNumber` reads its operands through `ReadNumber`, so one
 * number rule holds inside and outside chains. Both expression functions look variables up through
 * the shared Found indexes and put the caller's index back before they return. `SplitCondition`
 * only divides the text and leaves both sides unevaluated in the run state.
 */
#include "language/evaluators.h"

#include "language/scanners.h"
#include "language/tables.h"
#include "language/text_helpers.h"
#include "run/reporters.h"

namespace kolu::language {
namespace {

// Characters of a chain operand past this are dropped. Blanks use up room too, as they are
// stripped only afterwards.
constexpr int kOperandCapacity = 50;

int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsChainOperator(uint8_t c) { return c == '+' || c == '-' || c == '*'; }

}  // namespace

std::optional<uint16_t> ReadNumber(const CountedString& text) {
  const int length = text.Length();
  int i = 0;
  while (i < length && text[i] == ' ') ++i;
  bool negative = false;
  // Digits or "$" must follow the sign at once, so "- 5" fails.
  if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t magnitude = 0;
  if (i < length && text[i] == '$') {
    ++i;
    int digits = 0, significant = 0;
    for (; i < length && HexDigit(text[i]) >= 0; ++i, ++digits) {
      // Leading zeros don't count towards the eight digits: $000000001 is 1, but $100000000 fails.
      if (significant > 0 || HexDigit(text[i]) != 0) ++significant;
      if (significant > 8) return std::nullopt;
      magnitude = magnitude * 16 + HexDigit(text[i]);
    }
    if (digits == 0) return std::nullopt;
  } else {
    int digits = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
      magnitude = magnitude * 10 + (text[i] - '0');
      // Checked at each digit, so a long text can't overflow `magnitude`. The limit applies before
      // the sign, so -2147483648 fails as well.
      if (magnitude > 2147483647u) return std::nullopt;
    }
    if (digits == 0) return std::nullopt;
  }
  if (i != length) return std::nullopt;
  // 70000 is 65536 + 4464 and gives 4464; -1 wraps to 65535.
  uint16_t low = static_cast<uint16_t>(magnitude & 0xFFFF);
  return negative ? static_cast<uint16_t>(-low) : low;
}

CountedString EvalString(RunState& state, const CountedString& text) {
  const uint8_t saved = state.FoundStringVar;
  CountedString result;
  CountedString operand;
  for (int i = 0; i < text.Length(); ++i) {
    const uint8_t c = text[i];
    const bool end = i == text.Length() - 1;
    // No "+" follows the last byte, so it joins the operand before that is evaluated. A closing
    // "+" joins too: "A+" is looked up whole.
    if (end) operand.Append(c);
    if (c == '+' || end) {
      // Operands are looked up as written, blanks and case included, so "A + B" finds neither A
      // nor B.
      if (FindStringVar(state, operand)) result.Append(state.StringVars.Values[state.FoundStringVar]);
      else result.Append(QuotedText(operand));
      operand.Clear();
    } else {
      operand.Append(c);
    }
  }
  state.FoundStringVar = saved;
  return result;
}

uint16_t EvalNumber(RunState& state, const CountedString& text) {
  const uint8_t saved = state.FoundWordVar;
  uint16_t result = 0;
  // The whole text is tried first, so -5 reads as a number; in the chain its "-" would end an
  // empty operand, a syntax error. Empty text skips the loop below and gives 0.
  if (FindWordVar(state, StripBlanks(text))) {
    result = state.WordVars.Values[state.FoundWordVar];
  } else if (auto number = ReadNumber(text)) {
    result = *number;
  } else {
    char pending = '+';
    CountedString operand(kOperandCapacity);
    for (int i = 0; i < text.Length(); ++i) {
      const uint8_t c = text[i];
      const bool end = i == text.Length() - 1;
      if (end) operand.Append(c);
      if (!IsChainOperator(c) && !end) {
        operand.Append(c);
        continue;
      }
      // The nearest operator to the left belongs to this operand; the first operand has none and
      // is added. 2+3*4 goes 2, 5, 20.
      for (int j = i - 1; j >= 0; --j) {
        if (IsChainOperator(text[j])) {
          pending = static_cast<char>(text[j]);
          break;
        }
      }
      CountedString name = StripBlanks(operand);
      uint16_t value;
      if (auto number = ReadNumber(name)) {
        value = *number;
      } else if (FindWordVar(state, name)) {
        value = state.WordVars.Values[state.FoundWordVar];
      } else {
        // `SyntaxError` ends the program by an exception, so the index is put back before the
        // call.
        state.FoundWordVar = saved;
        run::SyntaxError(state);
      }
      if (pending == '+') result = static_cast<uint16_t>(result + value);
      else if (pending == '-') result = static_cast<uint16_t>(result - value);
      else result = static_cast<uint16_t>(result * value);
      operand.Clear();
    }
  }
  state.FoundWordVar = saved;
  return result;
}

CountedString SplitCondition(RunState& state, const CountedString& text) {
  state.LeftPart.Clear();
  state.RightPart.Clear();
  CountedString op;
  bool found = false;
  // Stepping over an operator can move `i` past the end, as in "A>"; -1 then means there is
  // nothing to append.
  auto at = [&](int i) -> int { return i < text.Length() ? text[i] : -1; };
  for (int i = 0; i < text.Length(); ++i) {
    int c = at(i);
    if (c == '>' && !found) {
      if (at(i + 1) == '=') op = ">=", i += 2;
      else if (at(i + 1) == '<') op = "<>", i += 2;
      else op = ">", i += 1;
      found = true;
      c = at(i);
    }
    // `found` lets only the first operator count: after the "=" of "A=<B", the "<" goes to the
    // right side.
    if (c == '<' && !found) {
      if (at(i + 1) == '=') op = "<=", i += 2;
      else if (at(i + 1) == '>') op = "<>", i += 2;
      else op = "<", i += 1;
      found = true;
      c = at(i);
    }
    if (c == '=' && !found) {
      op = "=";
      i += 1;
      found = true;
      c = at(i);
    }
    if (c >= 0) (found ? state.RightPart : state.LeftPart).Append(static_cast<uint8_t>(c));
  }
  return op;
}

}  // namespace kolu::language
