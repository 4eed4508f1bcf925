#include "gateway/IniFile.h"

#include <algorithm>
#include <array>
#include <exception>

#include "text/Charsets.h"

namespace gateway {
namespace {

// A caller asking for more keys than one read holds, or with a slot count of its
// own. A literal text: the standard exceptions that carry a string bring a second
// string implementation into the DLL.
class IniMisuse : public std::exception {
 public:
  const char* what() const noexcept override { return "INI lookup: at most 64 keys, one slot per key"; }
};

bool IsBlank(char16_t unit) { return unit == u' ' || unit == u'\t' || unit == u'\v' || unit == u'\f' || unit == 0x1A; }

bool IsLineEnd(char16_t unit) { return unit == u'\r' || unit == u'\n'; }

std::u16string_view StripBlanks(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A name or a value: its blanks dropped first, then everything from a NUL on.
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

char16_t FoldAscii(char16_t unit) {
  return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - (u'a' - u'A')) : unit;
}

enum class Encoding { kUtf16Le, kUtf16Be, kUtf8, kWindows1252 };

// The file's encoding, from its start; bytes are left after the byte-order mark.
// Windows reads a file without BOM in the ANSI code page; one that is valid UTF-8 is
// read as UTF-8 instead, so that a file saved as UTF-8 keeps its accented letters.
Encoding TakeEncoding(std::string_view& bytes) {
  if (bytes.starts_with("\xFF\xFE")) {
    bytes.remove_prefix(2);
    return Encoding::kUtf16Le;
  }
  if (bytes.starts_with("\xFE\xFF")) {
    bytes.remove_prefix(2);
    return Encoding::kUtf16Be;
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
    return Encoding::kUtf8;
  }
  return text::IsValidUtf8(bytes) ? Encoding::kUtf8 : Encoding::kWindows1252;
}

char16_t Utf16Unit(std::string_view bytes, std::size_t i, bool bigEndian) {
  const auto first = static_cast<unsigned char>(bytes[i]);
  const auto second = static_cast<unsigned char>(bytes[i + 1]);
  return static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
}

// The whole file in UTF-16, decoded once: at most twice the bytes read, which the
// file's bound keeps small.
std::u16string Decode(std::string_view bytes) {
  const Encoding encoding = TakeEncoding(bytes);
  std::u16string decoded;
  decoded.reserve(bytes.size());
  if (encoding == Encoding::kUtf16Le || encoding == Encoding::kUtf16Be) {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {  // an odd last byte is dropped
      decoded.push_back(Utf16Unit(bytes, i, encoding == Encoding::kUtf16Be));
    }
  } else if (encoding == Encoding::kUtf8) {
    text::AppendUtf8(bytes, decoded);
  } else {
    text::AppendWindows1252(bytes, decoded);
  }
  return decoded;
}

// Calls visit(line) for each line of the file until it returns false. A line ends at
// CR or LF (the empty line inside a CR LF is skipped like any other blank line).
template <typename Visit>
void ForEachLine(std::string_view bytes, Visit visit) {
  const std::u16string decoded = Decode(bytes);
  std::u16string_view rest = decoded;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find_first_of(u"\r\n"), rest.size());
    if (!visit(rest.substr(0, end))) return;
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
}

// One line of the file that is not blank: a section header, or a key with or
// without a value.
struct Line {
  bool isSection = false;
  std::u16string_view name;
  std::optional<std::u16string_view> value;
};

std::optional<Line> ParseLine(std::u16string_view text) {
  text = StripBlanks(text);
  if (text.empty()) return std::nullopt;
  if (text.front() == u'[') {
    if (const std::size_t close = text.rfind(u']'); close != std::u16string_view::npos) {
      return Line{true, Clean(text.substr(1, close - 1)), std::nullopt};
    }
  }
  const std::size_t equals = text.find(u'=');
  if (equals == std::u16string_view::npos) return Line{false, Clean(text), std::nullopt};
  return Line{false, Clean(text.substr(0, equals)), Unquote(Clean(text.substr(equals + 1)))};
}

// Where the search for one key stands. Only the first section of a name is searched.
enum class Search { kSectionNotBegun, kInSection, kOver };

// A header ends the current section and may begin the first of the wanted name.
Search AfterHeader(Search search, std::u16string_view header, std::u16string_view section) {
  if (search == Search::kInSection) return Search::kOver;
  if (search == Search::kSectionNotBegun && SameIniName(header, section)) return Search::kInSection;
  return search;
}

// Lines before the first header are in the section with the empty name.
Search AtStart(std::u16string_view section) { return section.empty() ? Search::kInSection : Search::kSectionNotBegun; }

}  // namespace

void ReadIniValues(std::string_view bytes, std::span<const IniKey> wanted,
                   std::span<std::optional<IniValue>* const> values) {
  if (wanted.size() > kMaxIniKeys || values.size() != wanted.size()) throw IniMisuse();
  std::array<Search, kMaxIniKeys> searches{};
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    values[i]->reset();
    searches[i] = AtStart(wanted[i].section);
  }
  ForEachLine(bytes, [&](std::u16string_view text) {
    const std::optional<Line> line = ParseLine(text);
    if (!line) return true;
    bool open = false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      Search& search = searches[i];
      if (line->isSection) {
        search = AfterHeader(search, line->name, wanted[i].section);
      } else if (search == Search::kInSection && SameIniName(line->name, wanted[i].key)) {
        search = Search::kOver;  // the first key of the name decides, even one without "="
        if (line->value) *values[i] = line->value->substr(0, kMaxIniValue);
      }
      open = open || search != Search::kOver;
    }
    return open;
  });
}

std::vector<std::u16string> ReadIniKeyNames(std::string_view bytes, std::u16string_view section) {
  std::vector<std::u16string> names;
  Search search = AtStart(section);
  ForEachLine(bytes, [&](std::u16string_view text) {
    const std::optional<Line> line = ParseLine(text);
    if (!line) return true;
    if (line->isSection) {
      search = AfterHeader(search, line->name, section);
      return search != Search::kOver;
    }
    const bool comment = line->name.empty() || line->name.front() == u';';
    const bool known = std::any_of(names.begin(), names.end(),
                                   [&](const std::u16string& name) { return SameIniName(name, line->name); });
    if (search == Search::kInSection && !comment && !known) names.emplace_back(line->name);
    return true;
  });
  return names;
}

bool SameIniName(std::u16string_view a, std::u16string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char16_t x, char16_t y) { return FoldAscii(x) == FoldAscii(y); });
}

std::string_view IniWholeLines(std::string_view bytes) {
  const bool bigEndian = bytes.starts_with("\xFE\xFF");
  if (bigEndian || bytes.starts_with("\xFF\xFE")) {
    // The last CR or LF unit, counted in whole units after the byte-order mark.
    for (std::size_t end = 2 + (bytes.size() - 2) / 2 * 2; end >= 4; end -= 2) {
      if (IsLineEnd(Utf16Unit(bytes, end - 2, bigEndian))) return bytes.substr(0, end);
    }
    return bytes.substr(0, 2);
  }
  // In UTF-8 and Windows-1252 alike no byte of another character is a CR or LF.
  const std::size_t last = bytes.find_last_of("\r\n");
  return bytes.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

}  // namespace gateway
