/*
 * Turns the text of a key script into a list of key presses with waits, writes such a list back as
 * text, and plays it to the program on a clock. Parsing goes token by token; a wait is held until
 * the next key is added, and the first error ends the walk and empties the list. The writer gives
 * keys in the names, quoted texts and hex bytes the parser reads. The key source moves its clock
 * only in waits, to the next key's due time or the caller's deadline, whichever comes first;
 * taking the key is a separate call.
 */
#include "host/keys/key_script.h"

#include <stdexcept>

#include "host/text/charset.h"

namespace kolu::host {
namespace {

struct NamedKey {
  std::string_view Name;
  KeyPress Press;
};

// The names stand in lower case because Token lowers its input before comparing; an entry with a
// capital would never match.
const NamedKey kNamedKeys[] = {
    {"enter", KeyPress::Text("\r")},
    {"esc", KeyPress::Text("\x1b")},
    {"bs", KeyPress::Text("\x08")},
    {"tab", KeyPress::Text("\t")},
    {"space", KeyPress::Text(" ")},
    {"up", KeyPress::TableKey(kUpArrow)},
    {"down", KeyPress::TableKey(kDownArrow)},
    {"left", KeyPress::TableKey(kLeftArrow)},
    {"right", KeyPress::TableKey(kRightArrow)},
    {"ins", KeyPress::TableKey(kIns)},
    {"del", KeyPress::TableKey(kDel)},
    {"home", KeyPress::TableKey(kHomeClr)},
    {"shifthome", KeyPress::TableKey(kShiftHomeClr)},
    {"help", KeyPress::TableKey(kHelp)},
    {"rollup", KeyPress::TableKey(kRollUp)},
    {"rolldown", KeyPress::TableKey(kRollDown)},
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Changes ASCII letters only, so the bytes of a UTF-8 character pass through and the length stays
// that of the token.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length of the UTF-8 character that starts `text`, or 0 when it is broken.
size_t CharacterLength(std::string_view text) {
  // The text must not be empty: its first byte is read unchecked.
  unsigned char lead = static_cast<unsigned char>(text[0]);
  // The bytes 80 to BF only continue a character, and C0, C1 and F5 upwards never occur in UTF-8,
  // so all of these give 0.
  size_t length = lead < 0x80                    ? 1
                  : lead >= 0xc2 && lead <= 0xdf ? 2
                  : lead >= 0xe0 && lead <= 0xef ? 3
                  : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                 : 0;
  // A lead that promises more bytes than remain is broken; this also keeps the loop below inside
  // the text.
  if (length == 0 || length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) return 0;
  }
  return length;
}

// Serves a single Parse call, since the result is moved out at its end. Between tokens, pos_
// stands at the next unread byte and wait_ holds the ticks no key has taken yet.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  KeyScript Parse() {
    while (script_.Error.empty()) {
      while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
      if (pos_ == text_.size()) break;
      if (text_[pos_] == '"') {
        Text();
      } else {
        size_t end = pos_;
        while (end < text_.size() && !IsBlank(text_[end])) ++end;
        Token(text_.substr(pos_, end - pos_));
        pos_ = end;
      }
    }
    // Keys read before the error go too, so the caller gets the whole script or an error without
    // keys.
    if (!script_.Error.empty()) script_.Keys.clear();
    return std::move(script_);
  }

 private:
  void Fail(std::string message) { script_.Error = "KOLU_KEYS: " + std::move(message); }

  // The key takes all the waiting gathered since the last one: "wait:5 wait:3 a b" gives a with 8
  // ticks and b with 0. A wait after the last key reaches no key and is lost.
  void Add(KeyPress press) {
    script_.Keys.push_back(ScriptedKey{wait_, std::move(press)});
    wait_ = 0;
  }

  // Adds each character of `text` as one key; false (with the error set) when one cannot be typed.
  bool Characters(std::string_view text) {
    while (!text.empty()) {
      size_t length = CharacterLength(text);
      if (length == 0) {
        Fail("broken UTF-8 in \"" + std::string(text) + "\"");
        return false;
      }
      std::string_view character = text.substr(0, length);
      std::string sjis = Utf8ToSjis(character);
      if (sjis.empty()) {
        Fail("\"" + std::string(character) + "\" has no Shift-JIS form");
        return false;
      }
      Add(KeyPress::Text(std::move(sjis)));
      text.remove_prefix(length);
    }
    return true;
  }

  // "text": runs to the next quote, which must end the token.
  void Text() {
    // There is no escape for a quote inside a text; a script types one as the bare token " does
    // not work either, but as 0x22.
    size_t close = text_.find('"', pos_ + 1);
    if (close == std::string_view::npos) {
      Fail("the text " + std::string(text_.substr(pos_)) + " has no closing quote");
      return;
    }
    if (close + 1 < text_.size() && !IsBlank(text_[close + 1])) {
      Fail("a blank must follow the text " + std::string(text_.substr(pos_, close + 1 - pos_)));
      return;
    }
    // An empty text adds no key and leaves a pending wait for the next one. On failure pos_ stays
    // put, and the error ends the loop in Parse.
    if (Characters(text_.substr(pos_ + 1, close - pos_ - 1))) pos_ = close + 1;
  }

  void Token(std::string_view token) {
    std::string lower = Lower(token);
    for (const NamedKey& key : kNamedKeys) {
      if (lower == key.Name) return Add(key.Press);
    }
    // F1 .. F10 and ShiftF1 .. ShiftF10.
    const bool shifted = lower.rfind("shiftf", 0) == 0;
    // Cutting 5 letters keeps the f, so both forms share one check: "shiftf3" becomes "f3", number
    // 3, and gives kShiftF1 + 2.
    const std::string_view function = std::string_view(lower).substr(shifted ? 5 : 0);
    if (function.size() >= 2 && function.size() <= 3 && function[0] == 'f' && function[1] >= '1' &&
        function[1] <= '9') {
      // "f11" gets 0 here and falls through to the unknown key error; a lone "f" is too short for
      // this branch and is typed as a letter.
      int number = function.size() == 2 ? function[1] - '0' : function == "f10" ? 10 : 0;
      if (number != 0) return Add(KeyPress::TableKey(static_cast<uint8_t>((shifted ? kShiftF1 : kF1) + number - 1)));
    }
    if (lower.rfind("0x", 0) == 0) {
      // One digit is enough: "0x8" is 8 and "0x1b" is 1 * 16 + 11 = 27. A bare "0x" leaves high at
      // -1 and fails.
      int high = lower.size() >= 3 ? HexDigit(lower[2]) : -1;
      int low = lower.size() == 4 ? HexDigit(lower[3]) : 0;
      if (lower.size() > 4 || high < 0 || low < 0)
        return Fail("\"" + std::string(token) + "\" is no byte (0x00 to 0xFF)");
      int value = lower.size() == 4 ? high * 16 + low : high;
      return Add(KeyPress::Text(std::string(1, static_cast<char>(value))));
    }
    if (lower.rfind("wait:", 0) == 0) {
      std::string_view digits = std::string_view(lower).substr(5);
      // At most 9 digits pass, so the conversion below cannot overflow or throw.
      if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return Fail("\"" + std::string(token) + "\" is no wait (wait: and a number of ticks)");
      }
      wait_ += std::stoull(std::string(digits));
      return;
    }
    // disk:A=2: disk 2 of the set goes into drive A: at this point.
    if (lower.rfind("disk:", 0) == 0) {
      const std::string_view change = std::string_view(lower).substr(5);
      const std::string_view number = change.size() > 2 ? change.substr(2) : std::string_view();
      // The length check comes first, so number[0] is read only when a digit place exists. Disk
      // numbers run from 1 to 99 without a leading zero; "disk:a=2" is stored as the bytes "A2".
      if (change.size() < 3 || change.size() > 4 || change[0] < 'a' || change[0] > 'z' || change[1] != '=' ||
          number.find_first_not_of("0123456789") != std::string_view::npos || number[0] == '0')
        return Fail("\"" + std::string(token) + "\" is no disk change (disk:, a drive letter, = and a disk number)");
      return Add(KeyPress{kChangeDisk, std::string(1, static_cast<char>(change[0] - 'a' + 'A')) + std::string(number)});
    }
    // The token itself is used, not its lowered copy, so a single A stays a capital. Longer words
    // must stand in quotes.
    if (CharacterLength(token) == token.size()) {
      Characters(token);
      return;
    }
    Fail("unknown key \"" + std::string(token) + "\"");
  }

  std::string_view text_;
  size_t pos_ = 0;
  uint64_t wait_ = 0;
  KeyScript script_;
};

}  // namespace

KeyScript ParseKeyScript(std::string_view text) { return Parser(text).Parse(); }

namespace {

// The name of a table key, as the key script writes it.
std::string TableKeyName(uint8_t key) {
  if (key >= kF1 && key < kShiftF1) return "F" + std::to_string(key - kF1 + 1);
  if (key >= kShiftF1 && key < kRollUp) return "ShiftF" + std::to_string(key - kShiftF1 + 1);
  static constexpr std::pair<uint8_t, std::string_view> kNames[] = {
      {kUpArrow, "Up"}, {kDownArrow, "Down"}, {kLeftArrow, "Left"},    {kRightArrow, "Right"},
      {kIns, "Ins"},    {kDel, "Del"},        {kHomeClr, "Home"},      {kShiftHomeClr, "ShiftHome"},
      {kHelp, "Help"},  {kRollUp, "RollUp"},  {kRollDown, "RollDown"},
  };
  for (const auto& [number, name] : kNames)
    if (number == key) return std::string(name);
  // A number without a name gives an empty string.
  return {};
}

// The name of a byte that has one; empty for the others.
std::string_view ByteName(char byte) {
  switch (byte) {
    case '\r': return "Enter";
    case '\x1b': return "Esc";
    case '\x08': return "Bs";
    case '\t': return "Tab";
    default: return {};
  }
}

std::string HexByte(unsigned char byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 15];
}

// The character `bytes` types, in UTF-8, when a text can type it: it reads back as the same
// bytes. Empty otherwise.
std::string TypedCharacter(const std::string& bytes) {
  // A quote would close the text it stands in, so it is left to the hex form.
  if (bytes.empty() || bytes == "\"") return {};
  const unsigned char first = static_cast<unsigned char>(bytes[0]);
  if (bytes.size() == 1 && (first < 0x20 || first == 0x7f)) return {};
  std::string utf8 = SjisToUtf8(bytes);
  // The way back is checked because two Shift-JIS codes can stand for one character; a code that
  // would return as another is written in hex.
  if (utf8.empty() || Utf8ToSjis(utf8) != bytes) return {};
  return utf8;
}

}  // namespace

std::string KeyScriptText(const std::vector<ScriptedKey>& keys) {
  std::string out;
  bool inText = false;
  // Call this before anything written outside a text: it closes an open text and sets a blank,
  // unless the output is empty or at the start of a line.
  auto separate = [&] {
    if (inText) {
      out += '"';
      inText = false;
    }
    if (!out.empty() && out.back() != '\n') out += ' ';
  };
  for (const ScriptedKey& key : keys) {
    if (key.Press.Key == kNoKeyNumber && key.Press.Bytes.empty()) continue;  // sends nothing
    const std::string character = key.Press.Key == kNoKeyNumber ? TypedCharacter(key.Press.Bytes) : std::string();
    if (key.WaitTicks != 0) {
      // The wait must stand outside the quotes, where it would be typed as letters. The text
      // therefore breaks: a, then b after 5 ticks, gives "a" wait:5 "b".
      separate();
      out += "wait:" + std::to_string(key.WaitTicks);
    }
    // A blank alone is the space bar; inside a text it stays in the text.
    if (character == " " && !inText) {
      separate();
      out += "Space";
      continue;
    }
    if (!character.empty()) {
      // Typed characters in a row share one pair of quotes: the keys space, a, space, b come out
      // as Space "a b".
      if (!inText) {
        separate();
        out += '"';
        inText = true;
      }
      out += character;
      continue;
    }
    separate();
    // The first byte is the drive and the rest the disk number, as Token packs them.
    if (key.Press.Key == kChangeDisk && !key.Press.Bytes.empty()) {
      out += "disk:" + key.Press.Bytes.substr(0, 1) + "=" + key.Press.Bytes.substr(1) + "\n";
      continue;
    }
    if (key.Press.Key != kNoKeyNumber) {
      out += TableKeyName(key.Press.Key);
      continue;
    }
    std::string_view name = key.Press.Bytes.size() == 1 ? ByteName(key.Press.Bytes[0]) : std::string_view();
    if (!name.empty()) {
      out += name;
      if (name == "Enter") out += '\n';
      continue;
    }
    // A byte without a name, or a character no text can type: each byte a key of its own.
    for (size_t i = 0; i < key.Press.Bytes.size(); ++i) {
      if (i != 0) out += ' ';
      out += HexByte(static_cast<unsigned char>(key.Press.Bytes[i]));
    }
  }
  if (inText) out += '"';
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out;
}

std::optional<KeyPress> ScriptKeySource::TakeKey() {
  // The end is checked first, so a due time is asked for only while a key is left.
  if (next_ == keys_.size() || clock_.NowMicros() < NextDue()) return std::nullopt;
  // The moment of taking is kept, not the due time, which may have passed long before the program
  // looked.
  lastPress_ = clock_.NowMicros();
  return keys_[next_++].Press;
}

KeyWait ScriptKeySource::WaitForKey(uint64_t deadline) {
  if (next_ == keys_.size()) {
    // With no key left and no deadline nothing could end the wait, so it returns at once without
    // moving the clock.
    if (deadline == kNoDeadline) return KeyWait::kNoMoreKeys;
    clock_.SleepUntil(deadline);
    return KeyWait::kDeadline;
  }
  uint64_t due = NextDue();
  // A key due exactly at the deadline still counts as arrived. It stays in the list until TakeKey
  // is called.
  if (due <= deadline) {
    clock_.SleepUntil(due);
    return KeyWait::kKeyArrived;
  }
  clock_.SleepUntil(deadline);
  return KeyWait::kDeadline;
}

namespace {

// Turns a script error into an exception that carries the parser's message.
std::vector<ScriptedKey> SoundKeys(std::string_view script) {
  KeyScript parsed = ParseKeyScript(script);
  if (!parsed.Error.empty()) throw std::invalid_argument(parsed.Error);
  return std::move(parsed.Keys);
}

}  // namespace

// A script with an error throws here, before the source is built.
ScriptedKeys::ScriptedKeys(std::string_view script) : source_(SoundKeys(script), clock_) {}

}  // namespace kolu::host
