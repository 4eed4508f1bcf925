// libFuzzer target: any bytes as the gateway's reply. The parser must return a
// text or throw http::Failure, never anything else; it must not ask for more
// after the peer has closed; the body it returns respects the body limit; and the
// outcome must not depend on how the bytes are split into reads.
//
// Input layout: [0] the piece size of the split reading (0 reads as 1), then the reply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fixtures/BytesSource.h"
#include "http/Failure.h"
#include "http/Limits.h"
#include "http/ReplyParser.h"

namespace {

// Hands out the bytes like a socket would, and fails loudly when asked again after
// it has reported the close.
class ClosingSource : public http::ByteSource {
 public:
  ClosingSource(std::string_view bytes, std::size_t piece) : inner_(bytes, piece) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    if (closed_) std::abort();
    const std::size_t got = inner_.Read(buffer, size);
    closed_ = got == 0;
    return got;
  }

 private:
  http::BytesSource inner_;
  bool closed_ = false;
};

// "T" and the text, or "F" and the failure's message.
std::u16string Outcome(std::string_view bytes, std::size_t piece) {
  ClosingSource source(bytes, piece);
  try {
    std::u16string text = http::ReadReply(source);
    if (text.size() > http::kMaxBodyBytes) std::abort();
    return u"T" + text;
  } catch (const http::Failure& failure) {
    return u"F" + failure.message();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] == 0 ? 1 : data[0];
  const std::string_view reply(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (Outcome(reply, static_cast<std::size_t>(-1)) != Outcome(reply, piece)) std::abort();
  return 0;
}
