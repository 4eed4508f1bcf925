/*
 * Parses in one pass, a single index moving through four digit groups, and gives up at the first
 * misfit.
 */
#include "DottedAddress.h"

namespace platform {

std::optional<std::array<unsigned char, 4>> ParseDottedAddress(std::string_view text) {
  std::array<unsigned char, 4> bytes{};
  std::size_t i = 0;
  for (std::size_t part = 0; part < bytes.size(); ++part) {
    if (part > 0 && (i >= text.size() || text[i++] != '.')) return std::nullopt;
    const std::size_t start = i;
    unsigned value = 0;
    // Three digits at most, so value cannot overflow; in 1234 the 4 then fails the next dot or end
    // check.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3) {
      value = value * 10 + static_cast<unsigned>(text[i++] - '0');
    }
    const std::size_t digits = i - start;
    // A lone 0 passes; 00 and 01 do not.
    if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) return std::nullopt;
    bytes[part] = static_cast<unsigned char>(value);
  }
  if (i != text.size()) return std::nullopt;
  return bytes;
}

}  // namespace platform
