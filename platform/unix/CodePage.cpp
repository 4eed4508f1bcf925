#include "platform/CodePage.h"

#include "platform/Charsets.h"

namespace platform {

std::u16string DecodeCodePage(unsigned codePage, std::string_view bytes) {
  switch (codePage) {
    case 65001: return DecodeUtf8(bytes);
    case 28591: return DecodeLatin1(bytes);
    case 0:       // the ANSI code page of a western Windows
    case 1252:
    case 20127:   // US-ASCII: bytes above 127 are not ASCII; read them as Windows does for 1252
    default: return DecodeWindows1252(bytes);
  }
}

}  // namespace platform
