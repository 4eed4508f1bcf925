#include "gateway/IniFile.h"

#include "text/Charsets.h"

namespace gateway {
namespace {

// An odd last byte of UTF-16 text is dropped.
std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string text;
  text.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    text.push_back(static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
  }
  return text;
}

std::u16string DecodeIni(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return DecodeUtf16(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return DecodeUtf16(bytes.substr(2), true);
  if (bytes.starts_with("\xEF\xBB\xBF")) return text::DecodeUtf8(bytes.substr(3));
  // Windows takes a file without BOM in the ANSI code page; a file saved as UTF-8
  // without BOM is read as UTF-8 instead, so that its accented letters survive.
  if (text::IsValidUtf8(bytes)) return text::DecodeUtf8(bytes);
  return text::DecodeWindows1252(bytes);
}

constexpr bool IsIniBlank(char16_t unit) {
  return unit == u' ' || unit == u'\t' || unit == u'\v' || unit == u'\f' || unit == 0x1A;
}

std::u16string_view StripBlanks(std::u16string_view text) {
  while (!text.empty() && IsIniBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsIniBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Blanks dropped first, then everything from a NUL on, as the Windows reader does.
std::u16string_view Clean(std::u16string_view text) {
  text = StripBlanks(text);
  return text.substr(0, text.find(u'\0'));
}

std::u16string_view Unquote(std::u16string_view value) {
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

constexpr char16_t FoldAscii(char16_t unit) {
  return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - (u'a' - u'A')) : unit;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

IniFile IniFile::Parse(std::string_view bytes) {
  IniFile ini;
  ini.sections_.push_back({});  // lines before the first section header
  const std::u16string text = DecodeIni(bytes);
  std::u16string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find_first_of(u"\r\n");
    const std::u16string_view line = StripBlanks(rest.substr(0, end));
    rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 1);
    if (line.empty()) continue;
    if (const std::size_t close = line.rfind(u']'); line.front() == u'[' && close != std::u16string_view::npos) {
      ini.sections_.push_back({std::u16string(Clean(line.substr(1, close - 1))), {}});
      continue;
    }
    const std::size_t equals = line.find(u'=');
    Key key{std::u16string(Clean(line.substr(0, equals))), std::nullopt};
    if (equals != std::u16string_view::npos) key.value = Unquote(Clean(line.substr(equals + 1)));
    ini.sections_.back().keys.push_back(std::move(key));
  }
  return ini;
}

std::optional<std::u16string> IniFile::Value(std::u16string_view section, std::u16string_view key) const {
  for (const Section& candidate : sections_) {
    if (!SameName(candidate.name, section)) continue;
    for (const Key& entry : candidate.keys) {
      if (!SameName(entry.name, key)) continue;
      if (!entry.value) return std::nullopt;
      return entry.value->substr(0, kMaxIniValue);
    }
    return std::nullopt;  // a later section of the same name is not searched
  }
  return std::nullopt;
}

}  // namespace gateway
