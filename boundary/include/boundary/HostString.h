#pragma once
// The host's counted, reference-counted UTF-16 strings. A pointer addresses the
// first code unit; twelve bytes of header precede it; a null pointer is the empty
// text. Nothing below the boundary sees this layout. The header is the one hosts
// compile against, mivora_header of include/mivora.h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mivora.h"

namespace boundary {

using HostStringHeader = mivora_header;
// The layout of a Delphi UnicodeString's header, which every host's strings have.
static_assert(sizeof(HostStringHeader) == 12 && alignof(HostStringHeader) == 4);
static_assert(offsetof(HostStringHeader, code_page) == 0 && sizeof(HostStringHeader::code_page) == 2);
static_assert(offsetof(HostStringHeader, element_size) == 2 && sizeof(HostStringHeader::element_size) == 2);
static_assert(offsetof(HostStringHeader, ref_count) == 4 && sizeof(HostStringHeader::ref_count) == 4);
static_assert(offsetof(HostStringHeader, length) == 8 && sizeof(HostStringHeader::length) == 4);
static_assert(sizeof(mivora_char) == 2);

// The library's own outcome texts: on 64-bit Windows four bytes of padding come
// first, as in a 64-bit Delphi UnicodeString, so the text is 8-byte aligned and
// such a host may treat it as one of its strings; elsewhere the twelve bytes alone.
#if defined(_WIN64)
inline constexpr std::size_t kOutcomeHeaderBytes = 16;
#else
inline constexpr std::size_t kOutcomeHeaderBytes = sizeof(HostStringHeader);
#endif
static_assert(kOutcomeHeaderBytes >= sizeof(HostStringHeader));

inline constexpr std::uint16_t kUtf16CodePage = 1200;

inline HostStringHeader* HeaderOf(const void* text) {
  return reinterpret_cast<HostStringHeader*>(const_cast<char*>(static_cast<const char*>(text)) -
                                             sizeof(HostStringHeader));
}

// Holds one reference to a host's input for the duration of a call and gives it
// back on destruction. The host's string is never changed nor freed.
class HeldInput {
 public:
  explicit HeldInput(const void* text) noexcept;
  ~HeldInput();
  HeldInput(const HeldInput&) = delete;
  HeldInput& operator=(const HeldInput&) = delete;

  // The text as UTF-16; 8-bit texts are converted by their code page. The view
  // stays valid while this object lives: a UTF-16 text is read where the host
  // keeps it, never copied; an 8-bit one is converted once and kept here.
  std::u16string_view Units() const;

 private:
  const void* text_;
  bool counted_;
  mutable std::u16string converted_;
};

}  // namespace boundary
