#pragma once
// The broken TLS servers every build checks, each by its front mode (TlsFront.h),
// with the failure text the exchange ends with. None of them may see a request byte.
#include <string_view>

namespace tls_cases {

struct RefusedServer {
  std::string_view mode;
  std::u16string_view text;
};

inline constexpr RefusedServer kRefusedServers[] = {
    {"expired", u"TLS: certificate expired or not yet valid."},
    {"wrong-name", u"TLS: certificate does not match the host name."},
    {"self-signed", u"TLS: certificate issuer not trusted."},
    {"unknown-issuer", u"TLS: certificate issuer not trusted."},
    {"old-protocol", u"TLS: handshake failed."},
    {"plain-http", u"TLS: the server answered in plain HTTP."},
    {"close-in-handshake", u"TLS: the server closed the connection during the handshake."},
    // Bounded by the connect timeout, which covers the handshake.
    {"stall-handshake", u"Connect timed out."},
};

}  // namespace tls_cases
