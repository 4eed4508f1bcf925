#include "gateway/IniFile.h"

#include <algorithm>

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

constexpr bool IsLineEnd(char16_t unit) { return unit == u'\r' || unit == u'\n'; }

// The file's lines one by one, each decoded into the same buffer. A line ends at CR
// or LF, so "\r\n" gives an empty line between, which the reader skips.
class LineReader {
 public:
  explicit LineReader(std::string_view bytes) : encoding_(DetectEncoding(bytes)), rest_(bytes) {
    if (IsUtf16(encoding_)) rest_.remove_suffix(rest_.size() % 2);  // an odd last byte is dropped
    done_ = rest_.empty();
  }

  // False at the end of the file; else the next line, valid until the next call.
  bool Next(std::u16string_view& line) {
    if (done_) return false;
    line_.clear();
    if (IsUtf16(encoding_)) {
      const bool bigEndian = encoding_ == Encoding::kUtf16Be;
      std::size_t i = 0;
      for (; i < rest_.size(); i += 2) {
        const char16_t unit = Utf16Unit(rest_, i, bigEndian);
        if (IsLineEnd(unit)) break;
        line_.push_back(unit);
      }
      Advance(i, 2);
    } else {
      const std::size_t end = std::min(rest_.find_first_of("\r\n"), rest_.size());
      if (encoding_ == Encoding::kUtf8) {
        text::AppendUtf8(rest_.substr(0, end), line_);
      } else {
        text::AppendWindows1252(rest_.substr(0, end), line_);
      }
      Advance(end, 1);
    }
    line = line_;
    return true;
  }

 private:
  // Past the line and its end of `width` bytes; the file ends with the last line end.
  void Advance(std::size_t lineBytes, std::size_t width) {
    if (lineBytes >= rest_.size()) {
      done_ = true;
      return;
    }
    rest_.remove_prefix(lineBytes + width);
    done_ = rest_.empty();
  }

  Encoding encoding_;
  std::string_view rest_;
  std::u16string line_;
  bool done_;
};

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

// Where the search for one wanted key stands.
struct Search {
  bool sectionSeen = false;  // its section has begun (only the first of that name is searched)
  bool inSection = false;    // the current section is that first one
  bool decided = false;
};

}  // namespace

std::vector<std::optional<std::u16string>> ReadIniValues(std::string_view bytes, std::span<const IniKey> wanted) {
  std::vector<std::optional<std::u16string>> values(wanted.size());
  std::vector<Search> searches(wanted.size());
  std::size_t open = wanted.size();
  const auto enterSection = [&](std::u16string_view name) {
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      Search& search = searches[i];
      if (search.inSection) {
        search.inSection = false;
        if (!search.decided) {  // its section is over without the key: missing
          search.decided = true;
          --open;
        }
      }
      if (!search.sectionSeen && SameName(wanted[i].section, name)) search.sectionSeen = search.inSection = true;
    }
  };
  enterSection(u"");  // lines before the first section header

  LineReader lines(bytes);
  std::u16string_view raw;
  while (open > 0 && lines.Next(raw)) {
    const std::u16string_view line = StripBlanks(raw);
    if (line.empty()) continue;
    if (const std::size_t close = line.rfind(u']'); line.front() == u'[' && close != std::u16string_view::npos) {
      enterSection(Clean(line.substr(1, close - 1)));
      continue;
    }
    const std::size_t equals = line.find(u'=');
    const std::u16string_view name = Clean(line.substr(0, equals));
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      Search& search = searches[i];
      if (!search.inSection || search.decided || !SameName(wanted[i].key, name)) continue;
      search.decided = true;  // the first key of the name decides, even one without "="
      --open;
      if (equals != std::u16string_view::npos) {
        values[i] = std::u16string(Unquote(Clean(line.substr(equals + 1))).substr(0, kMaxIniValue));
      }
    }
  }
  return values;
}

std::optional<std::u16string> ReadIniValue(std::string_view bytes, std::u16string_view section,
                                           std::u16string_view key) {
  const IniKey wanted[] = {{section, key}};
  return std::move(ReadIniValues(bytes, wanted).front());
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
