/*
 * Converts between UTF-16 and bytes with its own arithmetic and one small table, asking nothing of
 * the system. Validation and decoding of UTF-8 share one strict sequence decoder and one scan over
 * ASCII runs, so they agree on which bytes are invalid. Decoding does not fail: a bad byte becomes
 * U+FFFD and reading resumes at the byte after it.
 */
#include "text/Charsets.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace text {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at bytes[i]; returns its length, 0 when invalid.
std::size_t Utf8Sequence(std::string_view bytes, std::size_t i, char32_t& out) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    out = lead;
    return 1;
  }
  std::size_t length;
  char32_t cp;
  // The smallest code point that needs this length. A smaller result is an overlong form, such as
  // C0 80 for U+0000, and is refused below.
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
    minimum = 0x10000;
  } else
    return 0;
  // Comes before the continuation bytes are read: a sequence cut off by the end of the input is
  // invalid, not read past the end.
  if (i + length > bytes.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, then 0x82, then 0x20AC.
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  out = cp;
  return length;
}

void AppendCodePoint(std::u16string& text, char32_t cp) {
  if (cp < 0x10000) {
    text.push_back(static_cast<char16_t>(cp));
  } else {
    // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200, give
    // DE00.
    cp -= 0x10000;
    text.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Indexed by byte minus 0x80 and valid for 0x80 to 0x9F only, so callers test that range first.
constexpr char16_t kWindows1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The end of the run of ASCII bytes that starts at i, eight bytes at a time.
std::size_t AsciiRunEnd(std::string_view bytes, std::size_t i) {
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    // Copied rather than read through a cast pointer, since the position may not be aligned for a
    // 64-bit load.
    std::memcpy(&word, bytes.data() + i, sizeof word);
    // The mask tests the top bit of all eight bytes, so byte order does not matter; the byte loop
    // below finds the exact place.
    if ((word & 0x8080808080808080u) != 0) break;
  }
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  return i;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  char32_t cp;
  for (std::size_t i = 0; i < bytes.size();) {
    i = AsciiRunEnd(bytes, i);
    // Utf8Sequence reads bytes[i] unchecked, so the end must be caught here when the text ends in
    // ASCII.
    if (i == bytes.size()) break;
    const std::size_t n = Utf8Sequence(bytes, i, cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

void AppendUtf8(std::string_view bytes, std::u16string& text) {
  char32_t cp;
  for (std::size_t i = 0; i < bytes.size();) {
    if (const std::size_t run = AsciiRunEnd(bytes, i); run > i) {
      const std::size_t at = text.size();
      text.resize(at + (run - i));
      std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.begin() + static_cast<std::ptrdiff_t>(run),
                text.begin() + static_cast<std::ptrdiff_t>(at));
      i = run;
      if (i == bytes.size()) break;
    }
    const std::size_t n = Utf8Sequence(bytes, i, cp);
    if (n == 0) {
      text.push_back(kReplacement);
      ++i;
    } else {
      AppendCodePoint(text, cp);
      i += n;
    }
  }
}

std::u16string DecodeUtf8(std::string_view bytes) {
  std::u16string text;
  // Enough for any input: no sequence yields more units than it has bytes, and a bad byte yields
  // one.
  text.reserve(bytes.size());
  AppendUtf8(bytes, text);
  return text;
}

std::u16string DecodeLatin1(std::string_view bytes) {
  std::u16string text(bytes.size(), u'\0');
  // Without the cast a signed char would be sign-extended: 0xE9 would become 0xFFE9 instead of
  // 0x00E9.
  for (std::size_t i = 0; i < bytes.size(); ++i) text[i] = static_cast<unsigned char>(bytes[i]);
  return text;
}

void AppendWindows1252(std::string_view bytes, std::u16string& text) {
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    text.push_back((b >= 0x80 && b < 0xA0) ? kWindows1252High[b - 0x80] : b);
  }
}

std::u16string DecodeWindows1252(std::string_view bytes) {
  std::u16string text(bytes.size(), u'\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    text[i] = (b >= 0x80 && b < 0xA0) ? kWindows1252High[b - 0x80] : b;
  }
  return text;
}

std::string EncodeUtf8(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the extra step of i skips the
      // low half.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    if (cp < 0x80) {
      bytes.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      bytes.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      bytes.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      bytes.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      bytes.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      bytes.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      bytes.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      bytes.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      bytes.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      bytes.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return bytes;
}

}  // namespace text
