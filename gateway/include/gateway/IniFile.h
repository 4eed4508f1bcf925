#pragma once
// A small reader for initialisation files that reads a file the way the Windows
// profile reader does (GetPrivateProfileString, as measured under Wine):
//  - text: UTF-16LE or UTF-16BE with BOM, UTF-8 with BOM, else UTF-8 when the
//    bytes are valid UTF-8, else Windows-1252; a line ends at CR or LF;
//  - blanks are space, tab, vertical tab, form feed and Ctrl-Z (0x1A); they are
//    dropped around lines, section names, key names and values, never inside;
//  - "[name]" opens a section, the name running to the last "]"; a "[" line
//    without "]" is an ordinary line; lines before the first section belong to a
//    section with the empty name;
//  - a key line is name=value split at the first "="; a line without "=" is a key
//    without a value, which reads as missing;
//  - a NUL unit ends a name or value (the Windows reader works on C strings);
//  - one pair of matching enclosing quotes (" or ') is removed from a value;
//  - names match without regard to ASCII letter case; only the first section of a
//    name is searched, and in it the first key of a name;
//  - a value is cut to its first kMaxIniValue units.
// Comment lines need no rule of their own: a line starting with ";" becomes a key
// whose name starts with ";", which no lookup asks for.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gateway {

class IniFile {
 public:
  static IniFile Parse(std::string_view bytes);

  // The value of key in section, or nullopt when the section, the key or its "=" is missing.
  std::optional<std::u16string> Value(std::u16string_view section, std::u16string_view key) const;

 private:
  struct Key {
    std::u16string name;
    std::optional<std::u16string> value;
  };
  struct Section {
    std::u16string name;
    std::vector<Key> keys;
  };
  std::vector<Section> sections_;
};

// The longest value the reader delivers, in UTF-16 code units: the Windows reader
// fills a buffer of 2048 units, terminator included.
inline constexpr std::size_t kMaxIniValue = 2047;

}  // namespace gateway
