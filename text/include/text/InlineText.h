#pragma once
// A text of any length whose first N UTF-16 code units fit inside the object: a
// short text (a value of a few words) is stored without an allocation, a longer
// one goes to the heap whole.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace text {

template <std::size_t N>
class InlineText {
 public:
  // The units are written only as a text is stored, and only those are ever copied.
  InlineText() noexcept {}
  InlineText(const InlineText& other) : size_(other.size_), heap_(other.heap_) { CopyUnits(other); }
  InlineText(InlineText&& other) noexcept : size_(other.size_), heap_(std::move(other.heap_)) {
    CopyUnits(other);
    other.LeftWithoutHeap();
  }
  InlineText& operator=(const InlineText& other) {
    if (this != &other) {
      heap_ = other.heap_;
      size_ = other.size_;
      CopyUnits(other);
    }
    return *this;
  }
  InlineText& operator=(InlineText&& other) noexcept {
    if (this != &other) {
      heap_ = std::move(other.heap_);
      size_ = other.size_;
      CopyUnits(other);
      other.LeftWithoutHeap();
    }
    return *this;
  }
  ~InlineText() = default;
  // Implicit, like the standard strings': a text stands for its units.
  InlineText(std::u16string_view units) { *this = units; }
  InlineText(const char16_t* units) : InlineText(std::u16string_view(units)) {}

  InlineText& operator=(std::u16string_view units) {
    if (units.size() <= N) {
      std::copy(units.begin(), units.end(), inline_.begin());
      heap_.clear();
    } else {
      heap_.assign(units);
    }
    size_ = units.size();
    return *this;
  }
  InlineText& operator=(const char16_t* units) { return *this = std::u16string_view(units); }
  // Bytes that are all ASCII, each the unit of the same code; false, and the empty
  // text, when one is not. One pass: the check goes with the copy.
  bool AssignIfAscii(std::string_view bytes) {
    unsigned char any = 0;
    heap_.clear();
    size_ = 0;
    if (bytes.size() <= N) {
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        any |= byte;
        inline_[i] = byte;
      }
    } else {
      for (const char byte : bytes) any |= static_cast<unsigned char>(byte);
      if (any < 0x80) heap_.assign(bytes.begin(), bytes.end());
    }
    if (any >= 0x80) return false;
    size_ = bytes.size();
    return true;
  }

  std::u16string_view view() const {
    return size_ <= N ? std::u16string_view(inline_.data(), size_) : std::u16string_view(heap_);
  }
  operator std::u16string_view() const { return view(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  friend bool operator==(const InlineText& text, std::u16string_view units) { return text.view() == units; }

 private:
  void CopyUnits(const InlineText& other) {
    if (size_ <= N) std::copy_n(other.inline_.begin(), size_, inline_.begin());
  }
  // A text moved from keeps its units when they were inline, and is empty when they were on the heap.
  void LeftWithoutHeap() {
    if (size_ > N) size_ = 0;
  }

  std::array<char16_t, N> inline_;
  std::size_t size_ = 0;
  std::u16string heap_;  // the text when it is longer than N units
};

}  // namespace text
