#include "gateway/IniFile.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <stdexcept>
#include <type_traits>

#include "text/Charsets.h"

namespace gateway {
namespace {

enum class Encoding { kUtf16Le, kUtf16Be, kUtf8, kWindows1252 };

// The file's encoding, and its bytes after the byte-order mark.
Encoding DetectEncoding(std::string_view& bytes) {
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
  // Windows takes a file without BOM in the ANSI code page; a file saved as UTF-8
  // without BOM is read as UTF-8 instead, so that its accented letters survive.
  return text::IsValidUtf8(bytes) ? Encoding::kUtf8 : Encoding::kWindows1252;
}

bool IsUtf16(Encoding encoding) { return encoding == Encoding::kUtf16Le || encoding == Encoding::kUtf16Be; }

char16_t Utf16Unit(std::string_view bytes, std::size_t i, bool bigEndian) {
  const auto first = static_cast<unsigned char>(bytes[i]);
  const auto second = static_cast<unsigned char>(bytes[i + 1]);
  return static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
}

template <typename Unit>
constexpr bool IsLineEnd(Unit unit) {
  return unit == '\r' || unit == '\n';
}

template <typename Unit>
constexpr bool IsIniBlank(Unit unit) {
  return unit == ' ' || unit == '\t' || unit == '\v' || unit == '\f' || unit == 0x1A;
}

template <typename Unit>
constexpr char16_t FoldAscii(Unit unit) {
  const auto code = static_cast<char16_t>(static_cast<std::make_unsigned_t<Unit>>(unit));
  return code >= u'a' && code <= u'z' ? static_cast<char16_t>(code - (u'a' - u'A')) : code;
}

bool IsAscii(std::string_view part) {
  return std::all_of(part.begin(), part.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Decodes part of a line of the file's encoding.
std::u16string Decode(std::u16string_view part, Encoding) { return std::u16string(part); }
std::u16string Decode(std::string_view part, Encoding encoding) {
  if (IsAscii(part)) return std::u16string(part.begin(), part.end());
  std::u16string decoded;
  if (encoding == Encoding::kUtf8) {
    text::AppendUtf8(part, decoded);
  } else {
    text::AppendWindows1252(part, decoded);
  }
  return decoded;
}

// Names match without regard to ASCII letter case, compared as decoded text.
template <typename Unit>
bool SameName(std::basic_string_view<Unit> name, std::u16string_view wanted) {
  if (name.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (FoldAscii(name[i]) != FoldAscii(wanted[i])) return false;
  }
  return true;
}

// Calls use(name) with the name as comparable text: its bytes when they are ASCII
// (the same characters in both 8-bit encodings), else the name decoded.
template <typename Use>
void WithComparableName(std::u16string_view name, Encoding, Use use) {
  use(name);
}
template <typename Use>
void WithComparableName(std::string_view name, Encoding encoding, Use use) {
  if (IsAscii(name)) {
    use(name);
  } else {
    use(std::u16string_view(Decode(name, encoding)));
  }
}

template <typename Unit>
std::basic_string_view<Unit> StripBlanks(std::basic_string_view<Unit> text) {
  while (!text.empty() && IsIniBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsIniBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Blanks dropped first, then everything from a NUL on, as the Windows reader does.
template <typename Unit>
std::basic_string_view<Unit> Clean(std::basic_string_view<Unit> text) {
  text = StripBlanks(text);
  // Names and values are short: a plain scan costs less than a call to the library.
  std::size_t end = 0;
  while (end < text.size() && text[end] != Unit{0}) ++end;
  return text.substr(0, end);
}

template <typename Unit>
std::basic_string_view<Unit> Unquote(std::basic_string_view<Unit> value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Where the search for the wanted keys stands, one bit per key.
class Searches {
 public:
  explicit Searches(std::size_t count) : open_(count) {
    if (count > 64) throw std::length_error("an INI lookup asks for more than 64 keys");
  }

  bool AnyOpen() const { return open_ > 0; }
  bool AnySearching() const { return SearchingNow() != 0; }
  // One bit for each key still searched for in the current section.
  std::uint64_t SearchingNow() const { return inSection_ & ~decided_; }

  // The key's search is over, found or missing.
  void Decide(std::size_t i) {
    decided_ |= Bit(i);
    --open_;
  }

  // A section header: the current section is over for every key searching in it, and
  // keys of that section name start searching if their section was not seen before.
  template <typename IsTheirs>
  void EnterSection(std::size_t count, IsTheirs isTheirs) {
    // Keys still searched for when their section ends are missing.
    open_ -= static_cast<std::size_t>(std::popcount(SearchingNow()));
    decided_ |= SearchingNow();
    inSection_ = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if ((sectionSeen_ & Bit(i)) == 0 && isTheirs(i)) {
        sectionSeen_ |= Bit(i);
        inSection_ |= Bit(i);
      }
    }
  }

 private:
  static std::uint64_t Bit(std::size_t i) { return std::uint64_t{1} << i; }

  std::uint64_t sectionSeen_ = 0;  // the section has begun (only the first of that name is searched)
  std::uint64_t inSection_ = 0;    // the current section is that first one
  std::uint64_t decided_ = 0;
  std::size_t open_;
};

// One line of the file, in the units its encoding is parsed in (in UTF-8 and
// Windows-1252 every byte below 0x80 is the ASCII character itself and no byte of
// another character is one, so those files are parsed on their bytes: the structure
// is all ASCII, and only names that are not ASCII and the values taken are decoded).
template <typename Unit>
void ReadLine(std::basic_string_view<Unit> line, Encoding encoding, std::span<const IniKey> wanted, Searches& searches,
              std::span<std::optional<std::u16string>> values) {
  using View = std::basic_string_view<Unit>;
  line = StripBlanks(line);
  if (line.empty()) return;
  if (const std::size_t close = line.front() == '[' ? line.rfind(']') : View::npos; close != View::npos) {
    WithComparableName(Clean(line.substr(1, close - 1)), encoding, [&](auto name) {
      searches.EnterSection(wanted.size(), [&](std::size_t i) { return SameName(name, wanted[i].section); });
    });
    return;
  }
  if (!searches.AnySearching()) return;  // a section no wanted key is in
  const std::size_t equals = line.find('=');
  WithComparableName(Clean(line.substr(0, equals)), encoding, [&](auto name) {
    for (std::uint64_t open = searches.SearchingNow(); open != 0; open &= open - 1) {
      const auto i = static_cast<std::size_t>(std::countr_zero(open));
      if (!SameName(name, wanted[i].key)) continue;
      searches.Decide(i);  // the first key of the name decides, even one without "="
      if (equals != View::npos) {
        std::u16string value = Decode(Unquote(Clean(line.substr(equals + 1))), encoding);
        if (value.size() > kMaxIniValue) value.resize(kMaxIniValue);
        values[i] = std::move(value);
      }
    }
  });
}

// Where the line at the start of bytes ends: its first CR or LF, or the end.
std::size_t LineEnd(std::string_view bytes) {
  const std::size_t lf = bytes.find('\n');
  const std::size_t cr = bytes.substr(0, lf).find('\r');
  return std::min({lf, cr, bytes.size()});
}

// Calls visit(line, encoding) for the file's lines one by one, a line ending at CR or
// LF, so "\r\n" gives an empty line between, which the readers skip; a line comes in
// the units its encoding is parsed in. Stops early when visit returns false. The file
// ends with its last line end.
template <typename Visit>
void ForEachLine(std::string_view bytes, Visit visit) {
  const Encoding encoding = DetectEncoding(bytes);
  if (!IsUtf16(encoding)) {
    while (!bytes.empty()) {
      const std::size_t end = LineEnd(bytes);
      if (!visit(bytes.substr(0, end), encoding)) return;
      bytes.remove_prefix(std::min(end + 1, bytes.size()));
    }
    return;
  }
  bytes.remove_suffix(bytes.size() % 2);  // an odd last byte is dropped
  const bool bigEndian = encoding == Encoding::kUtf16Be;
  std::u16string decoded;
  while (!bytes.empty()) {
    decoded.clear();
    std::size_t end = 0;
    for (; end < bytes.size(); end += 2) {
      const char16_t unit = Utf16Unit(bytes, end, bigEndian);
      if (IsLineEnd(unit)) break;
      decoded.push_back(unit);
    }
    if (!visit(std::u16string_view(decoded), encoding)) return;
    bytes.remove_prefix(std::min(end + 2, bytes.size()));
  }
}

void ReadLines(std::string_view bytes, std::span<const IniKey> wanted, Searches& searches,
               std::span<std::optional<std::u16string>> values) {
  if (!searches.AnyOpen()) return;
  ForEachLine(bytes, [&](auto line, Encoding encoding) {
    ReadLine(line, encoding, wanted, searches, values);
    return searches.AnyOpen();
  });
}

// The names of the key lines of one section, decoded; a name starting with ";" is a comment.
template <typename Unit>
void CollectKeyName(std::basic_string_view<Unit> line, Encoding encoding, std::u16string_view section, bool& inSection,
                    bool& sectionSeen, std::vector<std::u16string>& names) {
  using View = std::basic_string_view<Unit>;
  line = StripBlanks(line);
  if (line.empty()) return;
  if (const std::size_t close = line.front() == '[' ? line.rfind(']') : View::npos; close != View::npos) {
    const std::u16string name = Decode(Clean(line.substr(1, close - 1)), encoding);
    inSection = !sectionSeen && SameName(std::u16string_view(name), section);
    sectionSeen = sectionSeen || inSection;
    return;
  }
  if (!inSection) return;
  std::u16string name = Decode(Clean(line.substr(0, line.find('='))), encoding);
  if (name.empty() || name.front() == u';') return;
  for (const std::u16string& known : names) {
    if (SameName(std::u16string_view(known), name)) return;
  }
  names.push_back(std::move(name));
}

}  // namespace

void ReadIniValues(std::string_view bytes, std::span<const IniKey> wanted,
                   std::span<std::optional<std::u16string>> values) {
  if (values.size() != wanted.size()) throw std::invalid_argument("one value slot per wanted key");
  std::fill(values.begin(), values.end(), std::nullopt);
  Searches searches(wanted.size());
  // Lines before the first section header belong to a section with the empty name.
  searches.EnterSection(wanted.size(), [&](std::size_t i) { return wanted[i].section.empty(); });
  ReadLines(bytes, wanted, searches, values);
}

std::vector<std::optional<std::u16string>> ReadIniValues(std::string_view bytes, std::span<const IniKey> wanted) {
  std::vector<std::optional<std::u16string>> values(wanted.size());
  ReadIniValues(bytes, wanted, values);
  return values;
}

std::optional<std::u16string> ReadIniValue(std::string_view bytes, std::u16string_view section,
                                           std::u16string_view key) {
  const IniKey wanted[] = {{section, key}};
  std::optional<std::u16string> value[1];
  ReadIniValues(bytes, wanted, value);
  return std::move(value[0]);
}

std::vector<std::u16string> ReadIniKeyNames(std::string_view bytes, std::u16string_view section) {
  std::vector<std::u16string> names;
  bool inSection = section.empty();  // lines before the first header are in the section without a name
  bool sectionSeen = inSection;
  ForEachLine(bytes, [&](auto line, Encoding encoding) {
    CollectKeyName(line, encoding, section, inSection, sectionSeen, names);
    return true;
  });
  return names;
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
