#include "platform/CodePage.h"

namespace platform {

// Windows code-page numbers mean nothing to a POSIX system: the library's tables decide.
std::optional<std::u16string> SystemDecodeCodePage(unsigned, std::string_view) { return std::nullopt; }

}  // namespace platform
