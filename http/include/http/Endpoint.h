#pragma once
// Where a client connects and how long it waits: the host name (also the Host
// header), the TCP port (never written into the request), the two bounds and the
// scheme.
#include <string>

namespace http {

// The client speaks plain HTTP only; kHttps is named so that a configured
// "https://" can be told apart (and refused) until TLS is there.
enum class Scheme { kHttp, kHttps };

struct Endpoint {
  std::u16string host;
  unsigned short port;
  unsigned connectTimeoutMs;
  unsigned readTimeoutMs;
  Scheme scheme = Scheme::kHttp;
};

// The port a URL of this scheme means when it names none.
constexpr unsigned short DefaultPort(Scheme scheme) { return scheme == Scheme::kHttps ? 443 : 80; }

}  // namespace http
