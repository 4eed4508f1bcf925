/*
 * Maps a UTF-16 unit to one ASCII character: ASCII passes unchanged, the rest is binary-searched
 * in a table sorted by unit, and a miss gives '?'.
 */
#include "text/BestFit.h"

#include <algorithm>

namespace text {
namespace {

constexpr char kNoCounterpart = '?';

}  // namespace

char BestFitChar(char16_t unit) {
  if (unit < 0x80) return static_cast<char>(unit);
  const BestFitPair* end = kBestFitTable + kBestFitTableSize;
  const BestFitPair* found =
      std::lower_bound(kBestFitTable, end, unit, [](const BestFitPair& pair, char16_t u) { return pair.unit < u; });
  return found != end && found->unit == unit ? found->ascii : kNoCounterpart;
}

}  // namespace text
