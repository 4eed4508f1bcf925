/*
 * Hands out bytes already in memory, at most piece_ per call, and 0 once none remain.
 */
#include "http/ByteSource.h"

#include <algorithm>
#include <cstring>

namespace http {

std::size_t BytesSource::Read(char* buffer, std::size_t size) {
  const std::size_t n = std::min({size, piece_, bytes_.size()});
  std::memcpy(buffer, bytes_.data(), n);
  bytes_.remove_prefix(n);
  return n;
}

}  // namespace http
