// The line editor works on bytes: a double-byte character is two bytes of the buffer and two
// cells of the field, and the editor moves over it and deletes it as one unit where a lead
// byte shows it. The cursor is a 1-based byte position: 1 stands on the first byte, length + 1
// just past the text.
#include "console/line_editor.h"

#include <algorithm>
#include <string>

#include "console/keyboard.h"
#include "console/text_screen.h"
#include "host/text/charset.h"
#include "language/text_helpers.h"
#include "run/run_state.h"

namespace kolu::console {
namespace {

constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kReturn = 0x0D;
constexpr uint8_t kEscape = 0x1B;

// The text of one edit, its cursor and its mode.
class EditField {
 public:
  EditField(const CountedString& initial, int maxlen) : maxlen_(maxlen) {
    text_.assign(initial.View().substr(0, kEditBufferCapacity));
    cursor_ = static_cast<int>(text_.size()) + 1;
    // A text that fills the field starts with the cursor on its last byte, inside the field.
    if (!text_.empty() && cursor_ > maxlen_) --cursor_;
  }

  const std::string& Text() const { return text_; }
  int Cursor() const { return cursor_; }

  // One special key, by its flags in the editor's order.
  void Special(const Keyboard& keys) {
    if (keys.KeyLeft && cursor_ > 1) {
      cursor_ -= WideBefore() ? 2 : 1;
    } else if (keys.KeyRight && cursor_ < Length() + 1) {
      cursor_ += WideAt() ? 2 : 1;
    } else if (keys.KeyIns) {
      insert_ = !insert_;
    } else if (keys.KeyDel) {
      if (cursor_ <= Length()) text_.erase(cursor_ - 1, WideAt() ? 2 : 1);
    } else if (keys.KeyHomeClr) {
      Clear();
      insert_ = true;
    }
  }

  // A byte above 1Fh: a letter, a sign, a katakana or one byte of a double-byte character.
  void Type(uint8_t b) {
    const bool fillsWide = trailFillsWide_;
    const bool leadTyped = leadTyped_;
    trailFillsWide_ = false;
    leadTyped_ = false;
    if (insert_) {
      Insert(b);
    } else if (fillsWide) {
      // The lead byte before it replaced a double-byte character: this trail byte takes the
      // second of that character's cells, so that one character replaces one character.
      text_.insert(text_.begin() + (cursor_ - 1), static_cast<char>(b));
      ++cursor_;
    } else if (cursor_ >= Length() + 1) {
      if (Length() < maxlen_) text_.push_back(static_cast<char>(b));
      if (Length() < maxlen_) ++cursor_;
    } else if (WideAt()) {
      text_.replace(cursor_ - 1, 2, 1, static_cast<char>(b));
      ++cursor_;
      trailFillsWide_ = host::IsSjisLead(b);
    } else {
      // In a full field the cursor stays where it is, so that each byte typed replaces the same
      // cell. A double-byte character is the exception: its lead byte moves the cursor on and so
      // does its trail byte, so that the character takes two cells and is never cut in half.
      const bool pair = host::IsSjisLead(b) || leadTyped;
      text_[cursor_ - 1] = static_cast<char>(b);
      if (Length() < maxlen_ || pair) ++cursor_;
      leadTyped_ = host::IsSjisLead(b) && !leadTyped;
    }
  }

  // BS: deletes the character before the cursor; on the first cell it clears the field.
  void Backspace() {
    if (cursor_ == 1) {
      Clear();
      return;
    }
    const int n = WideBefore() ? 2 : 1;
    cursor_ -= n;
    text_.erase(cursor_ - 1, n);
  }

  // Any key other than a trail byte ends the pairing of a lead byte with its trail.
  void OtherKey() { trailFillsWide_ = leadTyped_ = false; }

 private:
  int Length() const { return static_cast<int>(text_.size()); }
  uint8_t ByteAt(int position) const {
    return position >= 1 && position <= Length() ? static_cast<uint8_t>(text_[position - 1]) : 0;
  }
  // The character before the cursor is double-byte when the byte two places before the cursor
  // is a lead byte.
  bool WideBefore() const { return host::IsSjisLead(ByteAt(cursor_ - 2)); }
  // The character at the cursor is double-byte when the byte at the cursor is a lead byte with
  // a byte after it: a lone lead byte at the end of the text is one byte, so that DEL and
  // overwrite never reach past the text into the character before it.
  bool WideAt() const { return host::IsSjisLead(ByteAt(cursor_)) && cursor_ < Length(); }

  void Insert(uint8_t b) {
    const int length = Length() < maxlen_ ? Length() + 1 : Length();
    text_.insert(text_.begin() + (cursor_ - 1), static_cast<char>(b));
    // A full field drops its last byte on every insertion.
    text_.resize(std::min(length, kEditBufferCapacity));
    ++cursor_;
    if (cursor_ - 1 >= maxlen_) cursor_ = maxlen_;
  }

  void Clear() {
    text_.clear();
    cursor_ = 1;
  }

  std::string text_;
  int maxlen_;
  int cursor_ = 1;
  bool insert_ = true;
  bool trailFillsWide_ = false;
  bool leadTyped_ = false;  // the last byte was a lead byte typed over a single-byte character
};

}  // namespace

CountedString EditLine(RunState& state, uint16_t x, uint16_t y, uint16_t maxlen, const CountedString& initial) {
  const CountedString startingText = initial;
  Keyboard& keys = state.Keyboard;
  state.Screen.ShowCursor(true);
  ResetKeyFlags(state);
  EditField field(startingText, std::clamp<int>(maxlen, 1, kEditBufferCapacity));
  bool code3 = false;
  do {
    state.Screen.PutText(x, y, language::PadRight(CountedString(field.Text()), static_cast<uint8_t>(maxlen)), 7);
    state.Screen.SetCursor(static_cast<uint16_t>(x + field.Cursor() - 1), y);
    keys.LastKey = ReadKey(state);
    if (keys.LastKey == kSpecialKey) {
      field.OtherKey();
      field.Special(keys);
      keys.LastKey = 0;
    } else if (keys.LastKey > 0x1F) {
      field.Type(keys.LastKey);
    } else {
      field.OtherKey();
      if (keys.LastKey == kBackspace) field.Backspace();
    }
    code3 = keys.KeyCode3;
  } while (keys.LastKey != kEscape && keys.LastKey != kReturn && !code3);

  CountedString result = keys.LastKey == kEscape ? startingText : CountedString(field.Text());
  ResetKeyFlags(state);
  keys.KeyCode3 = code3;
  FlushKeyboard(state);
  keys.LastKey = 0;
  state.Screen.ShowCursor(false);
  return result;
}

}  // namespace kolu::console
