#pragma once
// The library's own tables for a host's 8-bit text, used where the system has no
// converter for its code page: 65001 is UTF-8, 28591 ISO-8859-1, and every other
// code page (0, the ANSI code page of a western Windows, 1252, 20127 US-ASCII,
// unknown ones) reads as Windows-1252.
#include <string>
#include <string_view>

namespace text {

std::u16string DecodeCodePageByTables(unsigned codePage, std::string_view bytes);

}  // namespace text
