#pragma once
// Where the reply parser gets its bytes: the connection in the client, memory in
// the tests and the fuzzers.
#include <cstddef>
#include <string_view>

namespace http {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to size bytes into buffer; the count read, 0 once the peer has closed.
  // Throws Failure on a socket error or an expired wait.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

// A ByteSource over bytes in memory, handed out at most `piece` bytes per read so
// that every split of the input can be tried.
class BytesSource : public ByteSource {
 public:
  explicit BytesSource(std::string_view bytes, std::size_t piece = static_cast<std::size_t>(-1))
      : bytes_(bytes), piece_(piece == 0 ? 1 : piece) {}
  std::size_t Read(char* buffer, std::size_t size) override;

 private:
  std::string_view bytes_;
  std::size_t piece_;
};

}  // namespace http
