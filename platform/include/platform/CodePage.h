#pragma once
// The system's converter from a Windows code page to UTF-16, for a host's 8-bit
// text. Windows has one (MultiByteToWideChar); elsewhere there is none and the
// caller falls back to the library's own tables.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// nullopt when the system cannot convert from this code page.
std::optional<std::u16string> SystemDecodeCodePage(unsigned codePage, std::string_view bytes);

}  // namespace platform
