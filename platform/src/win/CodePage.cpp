#include "platform/CodePage.h"

#include <windows.h>

#include <climits>

namespace platform {

std::optional<std::u16string> SystemDecodeCodePage(unsigned codePage, std::string_view bytes) {
  if (bytes.empty()) return std::u16string();
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const UINT cp = codePage == 0 ? CP_ACP : codePage;
  const int inLength = static_cast<int>(bytes.size());
  const int outLength = MultiByteToWideChar(cp, 0, bytes.data(), inLength, nullptr, 0);
  if (outLength <= 0) return std::nullopt;  // a code page the system does not know
  std::u16string text(static_cast<std::size_t>(outLength), u'\0');
  MultiByteToWideChar(cp, 0, bytes.data(), inLength, reinterpret_cast<wchar_t*>(text.data()), outLength);
  return text;
}

std::optional<std::u16string> SystemDecodeCharset(const SystemCharset& charset, std::string_view bytes) {
  // Code page 0 would be the ANSI code page, which is not the charset named.
  if (charset.windowsCodePage == 0 || !IsValidCodePage(charset.windowsCodePage)) return std::nullopt;
  return SystemDecodeCodePage(charset.windowsCodePage, bytes);
}

}  // namespace platform
