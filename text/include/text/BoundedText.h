#pragma once
// A text of at most N UTF-16 code units, held inside the object: for values whose
// length a check has bounded before they are stored, so that storing them never
// allocates.
#include <algorithm>
#include <array>
#include <cstddef>
#include <exception>
#include <string_view>

namespace text {

// A value longer than its storage: a caller stored it without checking it first.
// Its text is a literal, like every exception of the library that is not a Failure.
class TextTooLong : public std::exception {
 public:
  const char* what() const noexcept override { return "a text is longer than its storage"; }
};

template <std::size_t N>
class BoundedText {
 public:
  static constexpr std::size_t kCapacity = N;

  // The units are written only as a text is stored, and only those are ever copied.
  BoundedText() noexcept {}
  BoundedText(const BoundedText& other) noexcept : size_(other.size_) {
    std::copy_n(other.units_.begin(), size_, units_.begin());
  }
  BoundedText& operator=(const BoundedText& other) noexcept {
    if (this != &other) {
      size_ = other.size_;
      std::copy_n(other.units_.begin(), size_, units_.begin());
    }
    return *this;
  }
  ~BoundedText() = default;
  BoundedText& operator=(std::u16string_view units) {
    if (units.size() > N) throw TextTooLong();
    std::copy(units.begin(), units.end(), units_.begin());
    size_ = units.size();
    return *this;
  }

  std::u16string_view view() const { return std::u16string_view(units_.data(), size_); }
  operator std::u16string_view() const { return view(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The stored units, to be changed in place.
  char16_t* begin() { return units_.data(); }
  char16_t* end() { return units_.data() + size_; }

  friend bool operator==(const BoundedText& text, std::u16string_view units) { return text.view() == units; }

 private:
  std::array<char16_t, N> units_;  // only the first size_ are ever read
  std::size_t size_ = 0;
};

}  // namespace text
