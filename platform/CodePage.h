#pragma once
// Conversion of a host's 8-bit text to UTF-16 by the Windows code page named in
// the text's header. Windows uses the system converter; elsewhere the common code
// pages are converted by the library's own tables (0, the ANSI code page, is 1252).
#include <string>
#include <string_view>

namespace platform {

std::u16string DecodeCodePage(unsigned codePage, std::string_view bytes);

}  // namespace platform
