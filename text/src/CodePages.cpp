#include "text/CodePages.h"

#include "text/Charsets.h"

namespace text {

std::u16string DecodeCodePageByTables(unsigned codePage, std::string_view bytes) {
  switch (codePage) {
    case 65001: return DecodeUtf8(bytes);
    case 28591: return DecodeLatin1(bytes);
    default: return DecodeWindows1252(bytes);  // US-ASCII's bytes above 127 too, as Windows reads them
  }
}

}  // namespace text
