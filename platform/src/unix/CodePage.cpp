#include "platform/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

namespace platform {
namespace {

struct ConverterCloser {
  void operator()(void* converter) const { iconv_close(static_cast<iconv_t>(converter)); }
};
using Converter = std::unique_ptr<void, ConverterCloser>;

constexpr char16_t kReplacement = 0xFFFD;

}  // namespace

// Windows code-page numbers mean nothing to a POSIX system: the library's tables decide.
std::optional<std::u16string> SystemDecodeCodePage(unsigned, std::string_view) { return std::nullopt; }

std::optional<std::u16string> SystemDecodeCharset(const SystemCharset& charset, std::string_view bytes) {
  const iconv_t opened = iconv_open("UTF-16LE", charset.posixName);
  if (opened == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  const Converter converter(opened);

  // Little-endian pairs, put together by hand so the byte order of the machine does not matter.
  std::string units(bytes.size() * 2 + 16, '\0');
  std::size_t written = 0;
  char* in = const_cast<char*>(bytes.data());  // iconv's signature; it does not write there
  std::size_t inLeft = bytes.size();
  bool inputDone = false;  // then one more call with no input lets a stateful charset finish
  for (;;) {
    char* out = units.data() + written;
    std::size_t outLeft = units.size() - written;
    const std::size_t result =
        inputDone ? iconv(opened, nullptr, nullptr, &out, &outLeft) : iconv(opened, &in, &inLeft, &out, &outLeft);
    const int error = errno;
    written = units.size() - outLeft;
    if (result != static_cast<std::size_t>(-1)) {
      if (inputDone) break;
      inputDone = true;
      continue;
    }
    if (error == E2BIG) {
      units.resize(units.size() * 2);
      continue;
    }
    if (inputDone || (error != EILSEQ && error != EINVAL)) return std::nullopt;
    // A byte the charset does not define, or a sequence cut off at the end: one U+FFFD, on after it.
    if (units.size() - written < 2) units.resize(units.size() * 2);
    units[written++] = static_cast<char>(kReplacement & 0xFF);
    units[written++] = static_cast<char>(kReplacement >> 8);
    ++in;
    --inLeft;
    iconv(opened, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  }
  std::u16string text(written / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(units[2 * i]) |
                                    (static_cast<unsigned char>(units[2 * i + 1]) << 8));
  }
  return text;
}

}  // namespace platform
