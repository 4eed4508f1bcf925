#pragma once
// The syntax of an initialisation file as the Windows profile reader reads it (see
// gateway/IniFile.h): its encodings, lines, blanks, names and values. Shared by the
// lookups (IniFile.cpp) and the listing of key names (IniKeyNames.cpp), which live
// apart so that the library links only the lookups.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "text/Charsets.h"

namespace gateway::ini_syntax {

enum class Encoding { kUtf16Le, kUtf16Be, kUtf8, kWindows1252 };

// The file's encoding, found from its start; its bytes after the byte-order mark.
// Windows takes a file without BOM in the ANSI code page; a file saved as UTF-8
// without BOM is read as UTF-8 instead, so that its accented letters survive. Which of
// the two takes a pass over the whole file, and only a name or value that is not ASCII
// depends on it (both parse on their bytes): that pass is made when one first does.
class FileEncoding {
 public:
  explicit FileEncoding(std::string_view& bytes) {
    if (bytes.starts_with("\xFF\xFE")) {
      bytes.remove_prefix(2);
      encoding_ = Encoding::kUtf16Le;
    } else if (bytes.starts_with("\xFE\xFF")) {
      bytes.remove_prefix(2);
      encoding_ = Encoding::kUtf16Be;
    } else if (bytes.starts_with("\xEF\xBB\xBF")) {
      bytes.remove_prefix(3);
      encoding_ = Encoding::kUtf8;
    } else {
      unchecked_ = bytes;
      known_ = false;
    }
  }

  bool IsUtf16() const { return known_ && (encoding_ == Encoding::kUtf16Le || encoding_ == Encoding::kUtf16Be); }
  Encoding Get() const {
    if (!known_) {
      encoding_ = text::IsValidUtf8(unchecked_) ? Encoding::kUtf8 : Encoding::kWindows1252;
      known_ = true;
    }
    return encoding_;
  }

 private:
  std::string_view unchecked_;  // an 8-bit file without BOM, until Get looks at it
  mutable Encoding encoding_ = Encoding::kUtf8;
  mutable bool known_ = true;
};

inline char16_t Utf16Unit(std::string_view bytes, std::size_t i, bool bigEndian) {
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
  // Nearly every unit is above the space, which settles it in one comparison.
  const auto code = static_cast<std::make_unsigned_t<Unit>>(unit);
  return code <= ' ' && (code == ' ' || code == '\t' || code == '\v' || code == '\f' || code == 0x1A);
}

template <typename Unit>
constexpr char16_t FoldAscii(Unit unit) {
  const auto code = static_cast<char16_t>(static_cast<std::make_unsigned_t<Unit>>(unit));
  return code >= u'a' && code <= u'z' ? static_cast<char16_t>(code - (u'a' - u'A')) : code;
}

inline bool IsAscii(std::string_view part) {
  return std::all_of(part.begin(), part.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Decodes part of a line of the file's encoding.
inline std::u16string Decode(std::u16string_view part, const FileEncoding&) { return std::u16string(part); }
inline std::u16string Decode(std::string_view part, const FileEncoding& encoding) {
  if (IsAscii(part)) return std::u16string(part.begin(), part.end());
  std::u16string decoded;
  if (encoding.Get() == Encoding::kUtf8) {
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
    const auto unit = static_cast<char16_t>(static_cast<std::make_unsigned_t<Unit>>(name[i]));
    if (unit != wanted[i] && FoldAscii(unit) != FoldAscii(wanted[i])) return false;
  }
  return true;
}

// Calls use(name) with the name as comparable text: its bytes when they are ASCII
// (the same characters in both 8-bit encodings), else the name decoded.
template <typename Use>
void WithComparableName(std::u16string_view name, const FileEncoding&, Use use) {
  use(name);
}
template <typename Use>
void WithComparableName(std::string_view name, const FileEncoding& encoding, Use use) {
  if (IsAscii(name)) {
    use(name);
  } else {
    use(std::u16string_view(Decode(name, encoding)));
  }
}

// Always inline: it runs on every line and on each name and value, mostly to find
// nothing to drop, which costs less than the call.
template <typename Unit>
[[gnu::always_inline]] inline std::basic_string_view<Unit> StripLeadingBlanks(std::basic_string_view<Unit> text) {
  while (!text.empty() && IsIniBlank(text.front())) text.remove_prefix(1);
  return text;
}
template <typename Unit>
[[gnu::always_inline]] inline std::basic_string_view<Unit> StripBlanks(std::basic_string_view<Unit> text) {
  text = StripLeadingBlanks(text);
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

// Where the line at the start of bytes ends: its first CR or LF, or the end. One
// scan for both, which also tells whether the line holds a NUL. Eight bytes at a time
// where the machine reads words low byte first: the first byte below 14 (CR is 13) of
// a word is found at once, and nearly always ends the line.
inline std::size_t LineEnd(std::string_view bytes, bool& holdsNul) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  holdsNul = false;
  std::size_t end = 0;
  if constexpr (std::endian::native == std::endian::little) {
    while (end + 8 <= bytes.size()) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + end, sizeof word);
      // A high bit for each byte below 14, exact for the lowest such byte.
      const std::uint64_t low = (word - kOnes * 14) & ~word & kHighBits;
      if (low == 0) {
        end += 8;
        continue;
      }
      end += static_cast<std::size_t>(std::countr_zero(low)) / 8;
      const auto byte = static_cast<unsigned char>(bytes[end]);
      if (IsLineEnd(byte)) return end;
      holdsNul = holdsNul || byte == 0;
      ++end;  // a NUL or a control below CR: the line goes on
    }
  }
  for (; end < bytes.size(); ++end) {
    // Most bytes are above CR, which settles them in one comparison.
    const auto byte = static_cast<unsigned char>(bytes[end]);
    if (byte <= '\r') {
      if (IsLineEnd(byte)) break;
      holdsNul = holdsNul || byte == 0;
    }
  }
  return end;
}

// Calls visit(line, encoding, holdsNul) for the file's lines one by one, a line ending
// at CR or LF; "\r\n" in an 8-bit file ends one line (the empty line between, which
// the readers skip, is not visited); a line comes in the units its encoding is parsed
// in, with whether a NUL unit is among them. Stops early when visit returns false. The
// file ends with its last line end.
template <typename Visit>
void ForEachLine(std::string_view bytes, Visit visit) {
  const FileEncoding encoding(bytes);
  bool holdsNul = false;
  if (!encoding.IsUtf16()) {
    while (!bytes.empty()) {
      const std::size_t end = LineEnd(bytes, holdsNul);
      if (!visit(bytes.substr(0, end), encoding, holdsNul)) return;
      const bool crLf = end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n';
      bytes.remove_prefix(std::min(end + (crLf ? 2 : 1), bytes.size()));
    }
    return;
  }
  bytes.remove_suffix(bytes.size() % 2);  // an odd last byte is dropped
  const bool bigEndian = encoding.Get() == Encoding::kUtf16Be;
  std::u16string decoded;
  while (!bytes.empty()) {
    decoded.clear();
    holdsNul = false;
    std::size_t end = 0;
    for (; end < bytes.size(); end += 2) {
      const char16_t unit = Utf16Unit(bytes, end, bigEndian);
      if (IsLineEnd(unit)) break;
      holdsNul = holdsNul || unit == 0;
      decoded.push_back(unit);
    }
    if (!visit(std::u16string_view(decoded), encoding, holdsNul)) return;
    bytes.remove_prefix(std::min(end + 2, bytes.size()));
  }
}

}  // namespace gateway::ini_syntax
