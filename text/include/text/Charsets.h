#pragma once
// Portable conversions between bytes and UTF-16 for the few charsets the library
// meets: UTF-8, ISO-8859-1, Windows-1252. The same tables serve every platform so
// that a text decodes to the same code units everywhere.
#include <string>
#include <string_view>

namespace text {

bool IsValidUtf8(std::string_view bytes);
// Invalid sequences become U+FFFD, one per offending byte.
std::u16string DecodeUtf8(std::string_view bytes);
// Each byte becomes the character of the same code.
std::u16string DecodeLatin1(std::string_view bytes);
// Windows-1252; the five unassigned bytes map to the control of the same code, as Windows does.
std::u16string DecodeWindows1252(std::string_view bytes);
// The same two decodings appended to text: no allocation once text has the room.
void AppendUtf8(std::string_view bytes, std::u16string& text);
void AppendWindows1252(std::string_view bytes, std::u16string& text);
// Lone surrogates become U+FFFD.
std::string EncodeUtf8(std::u16string_view text);

}  // namespace text
