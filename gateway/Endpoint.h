#pragma once
// Where the gateway is and how long the library waits for it: fixed when the
// library is built (see cmake/Settings.cmake).
#include <string>

namespace gateway {

struct Endpoint {
  std::u16string host;
  unsigned short port;
  unsigned connectTimeoutMs;
  unsigned readTimeoutMs;
};

const Endpoint& GatewayEndpoint();

}  // namespace gateway
