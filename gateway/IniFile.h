#pragma once
// A small reader for initialisation files, following the rules of the Windows
// profile reader: section and key names match without regard to letter case,
// blanks around key and value are dropped, one pair of enclosing quotes is
// removed, lines starting with ";" are comments, the first of duplicate keys wins,
// and a value is cut to its first 2047 code units.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gateway {

class IniFile {
 public:
  // Decodes the bytes (UTF-16LE or UTF-8 with BOM; UTF-8 when valid; else Windows-1252).
  static IniFile Parse(std::string_view bytes);

  // The value of key in section, or nullopt when the section or the key is missing.
  std::optional<std::u16string> Value(std::u16string_view section, std::u16string_view key) const;

 private:
  struct Entry {
    std::u16string section;
    std::u16string key;
    std::u16string value;
  };
  std::vector<Entry> entries_;
};

// The longest value the reader delivers, in UTF-16 code units.
inline constexpr std::size_t kMaxIniValue = 2047;

}  // namespace gateway
