#pragma once
// The system's converters to UTF-16: from a Windows code page, for a host's 8-bit
// text, and from a named charset, for a reply body. Windows converts both by code
// page (MultiByteToWideChar); a POSIX system converts a charset by its name
// (iconv) and has no code pages, so a host's text falls back to the library's own
// tables there.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// nullopt when the system cannot convert from this code page.
std::optional<std::u16string> SystemDecodeCodePage(unsigned codePage, std::string_view bytes);

// One charset as each system's converter knows it.
struct SystemCharset {
  unsigned windowsCodePage;  // for MultiByteToWideChar
  const char* posixName;     // for iconv
};

// nullopt when the system has no converter for the charset. Bytes the charset
// does not define become what the system's converter makes of them (U+FFFD for
// each such byte through iconv).
std::optional<std::u16string> SystemDecodeCharset(const SystemCharset& charset, std::string_view bytes);

}  // namespace platform
