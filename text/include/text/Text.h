#pragma once
// The text operations the library uses, on UTF-16 text. Lengths are in code units;
// every comparison is unit-exact and case-sensitive.
#include <initializer_list>
#include <string>
#include <string_view>

namespace text {

// Blank: any code unit at or below 32 (space and the control characters).
constexpr bool IsBlank(char16_t unit) { return unit <= 32; }

std::u16string_view Trim(std::u16string_view text);
std::u16string Join(std::initializer_list<std::u16string_view> parts);

}  // namespace text
