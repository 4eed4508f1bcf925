/*
 * Reduces UTF-16 text to one byte per character: units below 0x80 pass through unchanged, the
 * others are looked up in a table, and what the table lacks becomes "?".
 */
#include "gateway/BestFit.h"

#include <algorithm>

namespace gateway {
namespace {

constexpr char kNoCounterpart = '?';

constexpr bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

char BestFitChar(char16_t unit) {
  if (unit < 0x80) return static_cast<char>(unit);
  const BestFitPair* end = kBestFitTable + kBestFitTableSize;
  // The binary search needs kBestFitTable in ascending order of unit. It stops at the first entry
  // not below the unit, hence the equality test afterwards.
  const BestFitPair* found =
      std::lower_bound(kBestFitTable, end, unit, [](const BestFitPair& pair, char16_t u) { return pair.unit < u; });
  return found != end && found->unit == unit ? found->ascii : kNoCounterpart;
}

std::string BestFitToAscii(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      bytes.push_back(kNoCounterpart);  // one character outside the BMP, one "?"
      ++i;
    } else {
      bytes.push_back(BestFitChar(text[i]));
    }
  }
  return bytes;
}

}  // namespace gateway
