#pragma once
// A seeded generator of Mivora.ini files as people and editors write them, and worse:
// every encoding the reader knows, blanks, quotes, inline comments, duplicate
// sections and keys in any letter case, NULs, lines at and over the value bound,
// CR, LF and CRLF mixed. The same seed gives the same bytes on every machine.
#include <cstdint>
#include <string>

namespace ini_corpus {

// One file. Some are cut at the file bound, as the library reads a longer file:
// `readBytes` is then the size the library's read stops at (else the whole file).
struct File {
  std::string bytes;
  std::size_t readBytes;
};
File Generate(std::uint32_t seed);

// What the library's reader makes of one file, as text: every value of a fixed set of
// lookups (the library's keys and a few more), the key names of each section and the
// whole-lines cut. Equal readings give equal texts.
std::string Reading(const File& file);

// A 32-bit FNV-1a hash of a reading, for a golden file of one short line per file.
std::uint32_t Hash(const std::string& text);

}  // namespace ini_corpus
