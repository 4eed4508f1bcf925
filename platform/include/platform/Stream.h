#pragma once
// A connected byte stream with bounded waits: a plain TCP connection, or TLS over one.
#include <chrono>
#include <cstddef>
#include <string_view>

namespace platform {

// Read the current time with platform::Now() (Clock.h).
using Deadline = std::chrono::steady_clock::time_point;

class Stream {
 public:
  virtual ~Stream() = default;
  // Hands all bytes to the peer. Throws SocketError, or SocketTimeout(kTransfer)
  // once the deadline has passed.
  virtual void SendAll(std::string_view bytes, Deadline deadline) = 0;
  // Waits for data until the deadline and returns up to size bytes; 0 when the peer
  // has closed. Throws SocketError, or SocketTimeout(kTransfer).
  virtual std::size_t Receive(char* buffer, std::size_t size, Deadline deadline) = 0;
};

}  // namespace platform
