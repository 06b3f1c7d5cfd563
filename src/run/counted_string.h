// CountedString: a byte string with a length and a declared capacity of at most 255 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kolu::language {

class CountedString {
 public:
  static constexpr int kMaxCapacity = 255;

  /// An empty text that holds at most `capacity` bytes.
  explicit CountedString(int capacity = kMaxCapacity) : capacity_(static_cast<uint8_t>(capacity)) {}
  /// `text` cut to `capacity` bytes.
  explicit CountedString(std::string_view text, int capacity = kMaxCapacity)
      : capacity_(static_cast<uint8_t>(capacity)) {
    Set(text);
  }

  /// Copies only the bytes in use: texts are copied often and are mostly short.
  CountedString(const CountedString& other) : capacity_(other.capacity_), length_(other.length_) {
    std::memcpy(bytes_.data(), other.bytes_.data(), length_);
  }
  /// Assignment keeps this text's own capacity: a longer text keeps its first bytes.
  CountedString& operator=(const CountedString& other) {
    if (this != &other) Set(other.View());
    return *this;
  }
  CountedString& operator=(std::string_view text) {
    Set(text);
    return *this;
  }

  void Set(std::string_view text) {
    length_ = static_cast<uint8_t>(text.size() < capacity_ ? text.size() : capacity_);
    std::memcpy(bytes_.data(), text.data(), length_);
  }
  void Clear() { length_ = 0; }
  /// Appends one byte; a byte past the capacity is dropped.
  void Append(uint8_t c) {
    if (length_ < capacity_) bytes_[length_++] = static_cast<char>(c);
  }
  /// Appends a text; what does not fit is dropped.
  void Append(std::string_view text) {
    size_t room = capacity_ - length_;
    size_t n = text.size() < room ? text.size() : room;
    std::memcpy(bytes_.data() + length_, text.data(), n);
    length_ = static_cast<uint8_t>(length_ + n);
  }
  void Append(const CountedString& text) { Append(text.View()); }
  /// Cuts the text to `length` bytes when it is longer.
  void Truncate(int length) {
    if (length < length_) length_ = static_cast<uint8_t>(length < 0 ? 0 : length);
  }

  int Length() const { return length_; }
  int Capacity() const { return capacity_; }
  bool Empty() const { return length_ == 0; }
  /// The byte at 0-based position `i` (callers keep `i` below `Length()`).
  uint8_t operator[](int i) const { return static_cast<uint8_t>(bytes_[i]); }
  uint8_t At(int i) const { return i >= 0 && i < length_ ? (*this)[i] : 0; }
  void SetAt(int i, uint8_t c) { bytes_[i] = static_cast<char>(c); }
  std::string_view View() const { return {bytes_.data(), length_}; }
  std::string Str() const { return std::string(View()); }
  const char* Data() const { return bytes_.data(); }

  /// Equal only with the same length and the same bytes; letter case matters.
  friend bool operator==(const CountedString& a, const CountedString& b) { return a.View() == b.View(); }
  friend bool operator==(const CountedString& a, std::string_view b) { return a.View() == b; }

 private:
  uint8_t capacity_;
  uint8_t length_ = 0;
  std::array<char, kMaxCapacity> bytes_;  // only the first length_ bytes are ever read
};

/// A CountedString whose capacity is fixed by its type, for tables and slots.
template <int kCapacity>
class SizedString : public CountedString {
 public:
  SizedString() : CountedString(kCapacity) {}
  explicit SizedString(std::string_view text) : CountedString(text, kCapacity) {}
  SizedString(const SizedString& other) = default;
  SizedString& operator=(const SizedString& other) = default;
  using CountedString::operator=;
};

}  // namespace kolu::language
