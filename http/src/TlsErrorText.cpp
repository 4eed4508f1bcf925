/*
 * Maps the cause of a TLS error to a fixed UTF-16 text. The returned views point to string
 * literals, so nothing is allocated and the caller has nothing to free.
 */
#include "http/TlsErrorText.h"

namespace http {

std::u16string_view TlsErrorText(platform::TlsError::Cause cause) {
  using Cause = platform::TlsError::Cause;
  switch (cause) {
    case Cause::kUntrustedIssuer: return u"TLS: certificate issuer not trusted.";
    case Cause::kExpired: return u"TLS: certificate expired or not yet valid.";
    case Cause::kWrongName: return u"TLS: certificate does not match the host name.";
    case Cause::kRejected: return u"TLS: certificate not accepted.";
    case Cause::kPlainHttp: return u"TLS: the server answered in plain HTTP.";
    case Cause::kClosed: return u"TLS: the server closed the connection during the handshake.";
    case Cause::kHandshake: return u"TLS: handshake failed.";
    case Cause::kBroken: return u"TLS: invalid data from the server.";
    // Leaves the switch for the return below, which holds the text for this cause.
    case Cause::kSystem: break;
  }
  return u"TLS: not available on this system.";
}

}  // namespace http
