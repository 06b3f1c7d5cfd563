#include "host/keys/key_decoder.h"

#include <optional>
#include <string>
#include <vector>

#include "host/text/charset.h"

namespace kolu::host {
namespace {

constexpr char kEsc = '\x1b';
// A control sequence longer than this is no key: it is dropped.
constexpr size_t kLongestSequence = 32;

using Status = DecodeStatus;

DecodedKey Press(size_t consumed, KeyPress press) { return DecodedKey{Status::kPress, consumed, std::move(press)}; }
DecodedKey Key(size_t consumed, uint8_t key) { return Press(consumed, KeyPress::TableKey(key)); }
DecodedKey Byte(size_t consumed, char byte) { return Press(consumed, KeyPress::Text(std::string(1, byte))); }
DecodedKey Nothing(size_t consumed) { return DecodedKey{Status::kNothing, consumed, {}}; }
DecodedKey NeedMore() { return DecodedKey{}; }
DecodedKey EscAlone() { return Byte(1, kEsc); }

// Modifier parameter of a sequence: 1 + (Shift 1, Alt 2, Ctrl 4).
struct Modifiers {
  bool Shift = false;
  bool Ctrl = false;
};

Modifiers ModifiersOf(int parameter) {
  int bits = parameter >= 2 ? parameter - 1 : 0;
  return Modifiers{(bits & 1) != 0, (bits & 4) != 0};
}

uint8_t FunctionKey(int index, Modifiers mods) { return static_cast<uint8_t>((mods.Shift ? kShiftF1 : kF1) + index); }

// The keys that CSI and SS3 sequences share, by their final letter: arrows, HOME/CLR, HELP and
// f.1-f.4.
std::optional<DecodedKey> LetterKey(size_t consumed, char final, Modifiers mods) {
  switch (final) {
    case 'A': return Key(consumed, kUpArrow);
    case 'B': return Key(consumed, kDownArrow);
    case 'C': return Key(consumed, kRightArrow);
    case 'D': return Key(consumed, kLeftArrow);
    case 'H': return Key(consumed, mods.Shift || mods.Ctrl ? kShiftHomeClr : kHomeClr);
    case 'F': return Key(consumed, kHelp);
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return Key(consumed, FunctionKey(final - 'P', mods));
    default: return std::nullopt;
  }
}

// The key of a CSI sequence with parameters `params` and final byte `final`.
DecodedKey CsiKey(size_t consumed, const std::vector<int>& params, char final) {
  int first = params.empty() ? 1 : params[0];
  Modifiers mods = ModifiersOf(params.size() >= 2 ? params[1] : 1);
  if (std::optional<DecodedKey> key = LetterKey(consumed, final, mods)) return *key;
  if (final != '~') return Nothing(consumed);
  switch (first) {
    case 1:
    case 7: return Key(consumed, mods.Shift || mods.Ctrl ? kShiftHomeClr : kHomeClr);
    case 2: return Key(consumed, kIns);
    case 3: return Key(consumed, kDel);
    case 4:
    case 8: return Key(consumed, kHelp);
    case 5: return Key(consumed, kRollDown);
    case 6: return Key(consumed, kRollUp);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return Key(consumed, FunctionKey(first - 11, mods));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return Key(consumed, FunctionKey(first - 12, mods));
    // F12, which no PC-98 key stands for, opens the chooser of disks.
    case 24: return Key(consumed, kDiskChooser);
    default: return Nothing(consumed);
  }
}

// ESC "[" parameters intermediates final.
DecodedKey DecodeCsi(std::string_view bytes, bool final) {
  if (bytes.size() >= 3 && bytes[2] == '[') {
    // The Linux console's F1-F5: ESC "[" "[" A-E.
    if (bytes.size() == 3) return final ? EscAlone() : NeedMore();
    char letter = bytes[3];
    if (letter >= 'A' && letter <= 'E') return Key(4, FunctionKey(letter - 'A', {}));
    return Nothing(4);
  }
  size_t i = 2;
  while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3f) ++i;
  size_t paramsEnd = i;
  while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2f) ++i;
  if (i >= kLongestSequence) return Nothing(i);
  if (i == bytes.size()) return final ? EscAlone() : NeedMore();
  char last = bytes[i];
  if (last < 0x40 || last > 0x7e) return Nothing(i);  // broken off by another byte
  size_t consumed = i + 1;
  if (paramsEnd != i) return Nothing(consumed);  // intermediates: no key of ours
  std::vector<int> params;
  int value = 0;
  bool any = false;
  for (size_t j = 2; j < paramsEnd; ++j) {
    char c = bytes[j];
    if (c == ';') {
      params.push_back(any ? value : 1);
      value = 0;
      any = false;
    } else if (c >= '0' && c <= '9') {
      if (value < 10000) value = value * 10 + (c - '0');
      any = true;
    } else {
      return Nothing(consumed);  // private parameters: mouse reports and the like
    }
  }
  if (paramsEnd > 2) params.push_back(any ? value : 1);
  return CsiKey(consumed, params, last);
}

// ESC "O" [modifier digits] final: cursor keys, f.1-f.4 and the keypad in application mode.
DecodedKey DecodeSs3(std::string_view bytes, bool final) {
  size_t i = 2;
  int modifier = 0;
  while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && i < 4) modifier = modifier * 10 + (bytes[i++] - '0');
  if (i == bytes.size()) return final ? EscAlone() : NeedMore();
  char last = bytes[i];
  size_t consumed = i + 1;
  Modifiers mods = ModifiersOf(modifier);
  if (std::optional<DecodedKey> key = LetterKey(consumed, last, mods)) return *key;
  switch (last) {
    case 'M': return Byte(consumed, '\r');
    case 'j': return Byte(consumed, '*');
    case 'k': return Byte(consumed, '+');
    case 'l': return Byte(consumed, ',');
    case 'm': return Byte(consumed, '-');
    case 'n': return Byte(consumed, '.');
    case 'o': return Byte(consumed, '/');
    case 'X': return Byte(consumed, '=');
    default:
      if (last >= 'p' && last <= 'y') return Byte(consumed, static_cast<char>('0' + (last - 'p')));
      if (last < 0x20 || last == 0x7f) return Nothing(i);
      return Nothing(consumed);
  }
}

DecodedKey DecodeEscape(std::string_view bytes, bool final) {
  if (bytes.size() == 1) return final ? EscAlone() : NeedMore();
  if (bytes[1] == '[') return DecodeCsi(bytes, final);
  if (bytes[1] == 'O') return DecodeSs3(bytes, final);
  return EscAlone();  // ESC and then an ordinary key (Alt held, or two keys in a row)
}

bool IsContinuation(unsigned char c) { return (c & 0xc0) == 0x80; }

// One UTF-8 character, typed as its Shift-JIS bytes.
DecodedKey DecodeUtf8(std::string_view bytes, bool final) {
  unsigned char lead = static_cast<unsigned char>(bytes[0]);
  size_t length = lead >= 0xc2 && lead <= 0xdf   ? 2
                  : lead >= 0xe0 && lead <= 0xef ? 3
                  : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                 : 0;
  if (length == 0) return Nothing(1);
  for (size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return final ? Nothing(i) : NeedMore();
    if (!IsContinuation(static_cast<unsigned char>(bytes[i]))) return Nothing(i);
  }
  std::string sjis = Utf8ToSjis(bytes.substr(0, length));
  if (sjis.empty()) return Nothing(length);
  return Press(length, KeyPress::Text(std::move(sjis)));
}

}  // namespace

DecodedKey DecodeTerminalKey(std::string_view bytes, bool final) {
  unsigned char c = static_cast<unsigned char>(bytes[0]);
  if (c == 0x1b) return DecodeEscape(bytes, final);
  if (c >= 0x80) return DecodeUtf8(bytes, final);
  if (c == 0) return Nothing(1);          // DOS never delivers a zero byte as a key
  if (c == 0x7f) return Byte(1, '\x08');  // the terminal's Backspace is the PC-98 BS key
  return Byte(1, static_cast<char>(c));
}

}  // namespace kolu::host
