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

std::string BestFitToAscii(std::u16string_view text) {
  std::string bytes;
  AppendBestFitToAscii(bytes, text);
  return bytes;
}

void AppendBestFitToAscii(std::string& bytes, std::u16string_view text) {
  // Written in place: a request head is almost all ASCII, and push_back's checks per
  // unit cost more than the conversion itself.
  const std::size_t had = bytes.size();
  bytes.resize(had + text.size());
  char* const begin = bytes.data() + had;
  char* out = begin;
  ForEachBestFit(text, [&](char ascii, char16_t) { *out++ = ascii; });
  bytes.resize(had + static_cast<std::size_t>(out - begin));
}

}  // namespace text
