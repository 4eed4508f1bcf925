#pragma once
// Where the reply parser gets its bytes: the connection in the client, memory in
// the tests and the fuzzers (tests/fixtures/BytesSource.h).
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

}  // namespace http
