/*
 * Scans statement text in single passes, mostly with a flag that tells whether the position is
 * inside single quotes. The splitters write their pieces to ArgSlots or to LeftPart and RightPart
 * in RunState, so a later split overwrites them and a caller must use them before that. The text
 * passed in must not itself be one of these targets, because they are cleared before it is read.
 * Several loops take a further byte in the same pass after a quote or a separator, which decides
 * how doubled quotes and separators come out.
 */
#include "language/scanners.h"

#include <string_view>

#include "language/text_helpers.h"

namespace kolu::language {
namespace {

constexpr int kNone = -1;
constexpr int kQuote = '\'';

// The byte at 0-based position i, or kNone past the end: every test there fails.
inline int At(const CountedString& s, int i) { return i < s.Length() ? s[i] : kNone; }

bool IsOneOf(const CountedString& s, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words)
    if (s.View() == word) return true;
  return false;
}

// Empties the slots a splitter fills: slots 1 to 11 always, and any slot of a longer earlier
// split, so that no slot keeps a piece of another text.
struct SlotWriter {
  explicit SlotWriter(RunState& state) : state_(state) {
    for (int n = 1; n <= 11; ++n) state_.ArgSlots[n].Clear();
  }
  void Append(int n, int c) {
    if (c == kNone || n > kArgSlotCount) return;
    if (n > 11 && n > cleared_) {
      // Empty pieces append nothing, so the slots skipped since the last clearing are emptied as
      // well: going from slot 11 to slot 14 clears 12, 13 and 14.
      for (int k = cleared_ + 1; k <= n; ++k) state_.ArgSlots[k].Clear();
      cleared_ = n;
    }
    state_.ArgSlots[n].Append(static_cast<uint8_t>(c));
  }
  void Store(int n, std::string_view piece) {
    if (n > kArgSlotCount) return;
    if (n > 11 && n > cleared_) cleared_ = n;
    state_.ArgSlots[n].Set(piece);
  }
  RunState& state_;
  // Slots 1 up to this number hold nothing from an earlier split.
  int cleared_ = 11;
};

// The position of the first `wanted` byte outside quotes, or -1.
int FindOutsideQuotes(const CountedString& text, uint8_t wanted) {
  bool inside = false;
  for (int i = 0; i < text.Length(); ++i) {
    uint8_t c = text[i];
    if (c == kQuote && !inside) {
      inside = true;
      if (++i >= text.Length()) break;
      c = text[i];
    }
    // A quote right after the opening one closes the stretch at once, so the colon in '':x; is
    // outside. A quote that is not closed hides the rest of the text.
    if (c == kQuote && inside) inside = false;
    else if (c == wanted && !inside) return i;
  }
  return -1;
}

}  // namespace

bool IsSectionWord(const CountedString& s) { return IsOneOf(s, {"VAR", "LABEL", "BEGIN", "END"}); }

CountedString LeadingWord(const CountedString& line) {
  CountedString word;
  int i = 0;
  while (i < line.Length() && IsBlank(line[i])) ++i;
  for (; i < line.Length(); ++i) {
    uint8_t c = line[i];
    // A tab does not end the word: END, a tab and X stay one word, which is then no section word.
    if (c == '(' || c == ' ' || c == '\r') break;
    word.Append(c >= 0x61 && c <= 0x7A ? c - 0x20 : c);
  }
  return word;
}

bool HasAssignment(const CountedString& line) {
  bool inside = false;
  for (int i = 0; i < line.Length(); ++i) {
    if (line[i] == kQuote) inside = !inside;
    else if (line[i] == '=' && !inside) return true;
  }
  return false;
}

bool HasConcatenation(const CountedString& text) {
  bool inside = false;
  for (int i = 0; i < text.Length(); ++i) {
    int c = At(text, i);
    if (c == kQuote && !inside) {
      inside = true;
      c = At(text, ++i);
    }
    if (c == kQuote && inside) {
      inside = false;
      // The byte after a closing quote is tested for "+" at once, but not as an opening quote. In
      // 'a''+' the third quote is thus passed over and the "+" counts as outside.
      c = At(text, ++i);
    }
    if (c == '+' && !inside) return true;
  }
  return false;
}

int SplitArgs(RunState& state, const CountedString& text) {
  if (text.Empty()) return 0;
  SlotWriter slots(state);
  int n = 1;
  bool inside = false;
  for (int i = 0; i < text.Length(); ++i) {
    int c = At(text, i);
    if (c == kQuote && !inside) {
      inside = true;
      slots.Append(n, c);
      c = At(text, ++i);
    }
    if (c == kQuote && inside) {
      inside = false;
      slots.Append(n, c);
      c = At(text, ++i);
    }
    if (c == ',') {
      // n counts on past kArgSlotCount while SlotWriter drops those pieces, so the returned count
      // can exceed the slots filled.
      if (!inside) ++n;
      else slots.Append(n, c);
    } else {
      slots.Append(n, c);
    }
  }
  return n;
}

int SplitWords(RunState& state, const CountedString& line) {
  if (line.Empty()) return 0;
  SlotWriter slots(state);
  // The current word is gathered here and stored into its slot when the next word starts or
  // the line ends; the slot keeps its first 80 bytes.
  char word[CountedString::kMaxCapacity];
  // Each byte of the line is put at most once, so this cannot exceed line.Length().
  int length = 0;
  int n = 1;
  bool started = false, inside = false, gap = false;
  auto put = [&](int c) { word[length++] = static_cast<char>(c); };
  for (int i = 0; i < line.Length(); ++i) {
    int c = At(line, i);
    if (!started && !IsBlank(c)) started = true;
    if (!started) continue;
    if (c == kQuote && !inside) {
      inside = true;
      put(c);
      c = At(line, ++i);
    }
    if (c == kQuote && inside) inside = false;
    bool present = c != kNone;
    // A new word needs a non-blank byte outside quotes after a space. A quoted text therefore
    // joins the word before it: X 'a b' Y gives X'a b' and Y.
    if (!inside && gap && present && !IsBlank(c)) {
      slots.Store(n, std::string_view(word, length));
      length = 0;
      ++n;
    }
    if (present && !IsBlank(c)) {
      put(c);
      gap = false;
    }
    if (inside && IsBlank(c)) put(c);
    // Only a space sets gap. A tab outside quotes is dropped without ending the word, so A, a tab
    // and B give AB.
    if (!inside && c == ' ' && !gap) gap = true;
  }
  slots.Store(n, std::string_view(word, length));
  return n;
}

void SplitAtColon(RunState& state, const CountedString& line) {
  state.LeftPart.Clear();
  state.RightPart.Clear();
  bool after = false;
  for (int i = 0; i < line.Length(); ++i) {
    int c = At(line, i);
    if (c == ':') {
      after = true;
      // The byte after a colon is not tested for being a colon itself: a::b leaves ":b" on the
      // right, while a:b:c leaves "bc".
      c = At(line, ++i);
    }
    if (c != kNone) (after ? state.RightPart : state.LeftPart).Append(static_cast<uint8_t>(c));
  }
}

void SplitAssignment(RunState& state, const CountedString& line) {
  state.LeftPart.Clear();
  state.RightPart.Clear();
  bool right = false, inside = false;
  auto side = [&]() -> CountedString& { return right ? state.RightPart : state.LeftPart; };
  for (int i = 0; i < line.Length(); ++i) {
    int c = At(line, i);
    if (c == kQuote && !inside) {
      inside = true;
      side().Append(static_cast<uint8_t>(c));
      c = At(line, ++i);
    }
    if (c == kQuote && inside) {
      inside = false;
      side().Append(static_cast<uint8_t>(c));
      c = At(line, ++i);
    }
    if (c == '=' && !inside) {
      // Only the first "=" is dropped, so A==B leaves "=B". From here on the bytes go to the right
      // side whatever the quote flag says.
      if (!right) c = At(line, ++i);
      right = true;
    }
    if (c != kNone) side().Append(static_cast<uint8_t>(c));
  }
}

CountedString ParenText(const CountedString& line) {
  CountedString result;
  bool inParens = false, inside = false, found = false;
  for (int i = 0; i < line.Length(); ++i) {
    int c = At(line, i);
    if (c == kQuote && !inside) {
      inside = true;
      // Quotes are copied even before the "(", so X'q'(a) gives ''a. The `found` test at the end
      // discards them when no parenthesis was opened.
      result.Append(static_cast<uint8_t>(c));
      c = At(line, ++i);
    }
    if (c == kQuote && inside) {
      inside = false;
      result.Append(static_cast<uint8_t>(c));
      c = At(line, ++i);
    }
    if (c == '(' && !inside) inParens = true;
    // The first ")" ends the stretch whatever the nesting, and a later "(" resumes it: X(a(b)c)
    // and X(a)Y(b) both give ab.
    if (c == ')' && !inside) inParens = false;
    if (inParens && c != kNone) {
      found = true;
      if (!((c == '(' || c == ')') && !inside)) result.Append(static_cast<uint8_t>(c));
    }
  }
  return found ? result : CountedString();
}

CountedString QuotedText(const CountedString& text) {
  CountedString result;
  bool inside = false, found = false;
  const int last = text.Length() - 1;
  for (int i = 0; i < text.Length(); ++i) {
    int c = At(text, i);
    if (c == kQuote && !inside) {
      inside = true;
      c = At(text, ++i);
    }
    if (c == kQuote && inside) inside = false;
    if (inside && c != kNone) {
      found = true;
      // The last byte is taken to be the closing quote, so 'abc without one gives ab.
      if (i < last) result.Append(static_cast<uint8_t>(c));
    }
  }
  return found ? result : CountedString();
}

// Only the number of quotes counts, not their place: a'b'c passes, 'a'+'b' with four does not.
bool IsQuotedLiteral(const CountedString& text) {
  int quotes = 0;
  for (int i = 0; i < text.Length(); ++i)
    if (text[i] == kQuote) ++quotes;
  return quotes == 2;
}

CountedString CutAtSemicolon(const CountedString& text) {
  const int at = FindOutsideQuotes(text, ';');
  return at < 0 ? text : CountedString(text.View().substr(0, at + 1));
}

bool HasColonOutsideQuotes(const CountedString& text) { return FindOutsideQuotes(text, ':') >= 0; }

}  // namespace kolu::language
