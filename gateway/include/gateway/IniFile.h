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
// Comment lines need no rule of their own: a line starting with ";" is a key whose
// name starts with ";", which no lookup asks for.
// The file is read in one pass, a line at a time, keeping only the values asked for.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/InlineText.h"

namespace gateway {

// One value read from the file: an account's values are a few words, held in the
// value itself; a longer one is on the heap.
using IniValue = text::InlineText<64>;

struct IniKey {
  std::u16string_view section;
  std::u16string_view key;
};

// The most keys one read looks for.
inline constexpr std::size_t kMaxIniKeys = 64;

// The value of each wanted key, in the order asked, into the slot the pointer of the
// same index points to; nullopt when its section, the key or its "=" is missing.
void ReadIniValues(std::string_view bytes, std::span<const IniKey> wanted,
                   std::span<std::optional<IniValue>* const> values);

// The names of the keys in the first section of that name (as the lookups above
// search it), each once, in the order of the file, comment lines left out. For
// diagnostics: a key the library does not read may be a misspelt one.
std::vector<std::u16string> ReadIniKeyNames(std::string_view bytes, std::u16string_view section);

// Whether two section or key names are the same to the reader: ASCII letters match
// without regard to case, every other unit only itself.
bool SameIniName(std::u16string_view a, std::u16string_view b);

// The bytes up to and with their last line end, in the file's own encoding. A file
// cut at a size limit is read this way, so that no value is taken cut short and a
// character cut in two cannot change how the lines before it decode.
std::string_view IniWholeLines(std::string_view bytes);

// The longest value the reader delivers, in UTF-16 code units: the Windows reader
// fills a buffer of 2048 units, terminator included.
inline constexpr std::size_t kMaxIniValue = 2047;

// The most of Mivora.ini that is read: an account file has a few lines, and the
// bound keeps a huge or endless file from costing the host its memory and time.
inline constexpr std::size_t kMaxIniFileBytes = 1024 * 1024;

}  // namespace gateway
