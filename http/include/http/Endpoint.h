#pragma once
// Where a client connects and how long it waits: the host name (also the Host
// header), the TCP port (never written into the request) and the two bounds.
#include <string>

namespace http {

struct Endpoint {
  std::u16string host;
  unsigned short port;
  unsigned connectTimeoutMs;
  unsigned readTimeoutMs;
};

}  // namespace http
