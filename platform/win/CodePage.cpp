/*
 * Decodes bytes to UTF-16 with MultiByteToWideChar, called once for the length and once for the
 * text, and falls back to DecodeWindows1252 when the system cannot do it.
 */
#include "platform/CodePage.h"

#include <windows.h>

#include <climits>

#include "platform/Charsets.h"

namespace platform {

std::u16string DecodeCodePage(unsigned codePage, std::string_view bytes) {
  // MultiByteToWideChar rejects a zero length, so empty input is answered here.
  if (bytes.empty()) return {};
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return DecodeWindows1252(bytes);
  const UINT cp = codePage == 0 ? CP_ACP : codePage;
  const int inLength = static_cast<int>(bytes.size());
  const int outLength = MultiByteToWideChar(cp, 0, bytes.data(), inLength, nullptr, 0);
  if (outLength <= 0) return DecodeWindows1252(bytes);  // unknown code page: read it as the western default
  std::u16string text(static_cast<std::size_t>(outLength), u'\0');
  MultiByteToWideChar(cp, 0, bytes.data(), inLength, reinterpret_cast<wchar_t*>(text.data()), outLength);
  return text;
}

}  // namespace platform
