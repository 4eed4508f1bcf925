#include "text/BestFit.h"

#include <algorithm>

namespace text {
namespace {

constexpr char kNoCounterpart = '?';

constexpr bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

char BestFitChar(char16_t unit) {
  if (unit < 0x80) return static_cast<char>(unit);
  const BestFitPair* end = kBestFitTable + kBestFitTableSize;
  const BestFitPair* found =
      std::lower_bound(kBestFitTable, end, unit, [](const BestFitPair& pair, char16_t u) { return pair.unit < u; });
  return found != end && found->unit == unit ? found->ascii : kNoCounterpart;
}

std::string BestFitToAscii(std::u16string_view text) {
  // Written in place: a request head is almost all ASCII, and push_back's checks per
  // unit cost more than the conversion itself.
  std::string bytes(text.size(), '\0');
  std::size_t out = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit < 0x80) {
      bytes[out++] = static_cast<char>(unit);
    } else if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      bytes[out++] = kNoCounterpart;  // one character outside the BMP, one "?"
      ++i;
    } else {
      bytes[out++] = BestFitChar(unit);
    }
  }
  bytes.resize(out);
  return bytes;
}

}  // namespace text
