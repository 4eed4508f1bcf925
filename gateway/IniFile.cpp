/*
 * Parses an INI file held in memory into a flat list of section, key and value, and answers
 * lookups from it. Parse decodes the bytes to UTF-16, then walks the lines while remembering the
 * current section. Value scans the list in file order, folding case only when it compares, so
 * names stay stored as written.
 */
#include "gateway/IniFile.h"

#include "platform/Charsets.h"

namespace gateway {
namespace {

std::u16string DecodeIni(std::string_view bytes) {
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    std::u16string text;
    // Units are little-endian pairs, low byte first; an odd byte at the end is dropped.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    return text;
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return platform::DecodeUtf8(bytes.substr(3));
  // Windows-1252 must come last, as the fallback: a lone byte E7 is not valid UTF-8 and so is read
  // as "ç".
  if (platform::IsValidUtf8(bytes)) return platform::DecodeUtf8(bytes);
  return platform::DecodeWindows1252(bytes);
}

constexpr bool IsSpaceOrTab(char16_t unit) { return unit == u' ' || unit == u'\t'; }

std::u16string_view StripBlanks(std::u16string_view text) {
  while (!text.empty() && IsSpaceOrTab(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpaceOrTab(text.back())) text.remove_suffix(1);
  return text;
}

char16_t FoldCase(char16_t unit) {
  if (unit >= u'a' && unit <= u'z') return static_cast<char16_t>(unit - 32);
  // Latin-1 small letters lie 32 above their capitals: "é" 0xE9 folds to 0xC9. 0xF7 is the
  // division sign, not a letter, and must not fold to the multiplication sign 0xD7.
  if (unit >= 0xE0 && unit <= 0xFE && unit != 0xF7) return static_cast<char16_t>(unit - 32);
  return unit;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

std::u16string_view Unquote(std::u16string_view value) {
  // The size test keeps a single quote mark from counting as both ends of a pair.
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

IniFile IniFile::Parse(std::string_view bytes) {
  IniFile ini;
  const std::u16string text = DecodeIni(bytes);
  std::u16string_view rest = text;
  std::u16string section;
  bool inSection = false;
  while (!rest.empty()) {
    const std::size_t end = rest.find_first_of(u"\r\n");
    std::u16string_view line = StripBlanks(rest.substr(0, end));
    // Only one unit of the line break is skipped; CR LF therefore yields an empty line, which the
    // next test drops.
    rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 1);
    if (line.empty() || line.front() == u';') continue;
    if (line.front() == u'[') {
      const std::size_t close = line.find(u']');
      // An unclosed "[LOGIN" takes the rest of the line as its name.
      section = StripBlanks(line.substr(1, close == std::u16string_view::npos ? line.npos : close - 1));
      inSection = true;
      continue;
    }
    if (!inSection) continue;
    const std::size_t equals = line.find(u'=');
    const std::u16string_view key = StripBlanks(line.substr(0, equals));
    // A key without "=" is stored with an empty value, so Value finds it instead of reporting it
    // missing.
    std::u16string_view value =
        equals == std::u16string_view::npos ? std::u16string_view() : Unquote(StripBlanks(line.substr(equals + 1)));
    if (value.size() > kMaxIniValue) value = value.substr(0, kMaxIniValue);
    ini.entries_.push_back({section, std::u16string(key), std::u16string(value)});
  }
  return ini;
}

std::optional<std::u16string> IniFile::Value(std::u16string_view section, std::u16string_view key) const {
  // A section that appears twice acts as one, and the earlier entry wins.
  for (const Entry& entry : entries_) {
    if (SameName(entry.section, section) && SameName(entry.key, key)) return entry.value;
  }
  return std::nullopt;
}

}  // namespace gateway
