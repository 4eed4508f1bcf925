#pragma once
// Where a client connects and how long it waits: the host name (also the Host
// header and, over TLS, the name the certificate must carry; ASCII, as the build
// settings and [CONEXAO] only take letters, digits, "-" and "."), the TCP port
// (never written into the request), the two bounds, and whether the exchange runs
// inside TLS (the request and the reply are the same bytes either way).
#include <string>

namespace http {

enum class Scheme { kHttp, kHttps };

struct Endpoint {
  std::string host;
  unsigned short port;
  unsigned connectTimeoutMs;
  unsigned readTimeoutMs;
  Scheme scheme = Scheme::kHttp;
};

// The port a URL of this scheme means when it names none.
constexpr unsigned short DefaultPort(Scheme scheme) { return scheme == Scheme::kHttps ? 443 : 80; }

}  // namespace http
