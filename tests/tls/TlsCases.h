#pragma once
// The broken TLS servers every build checks, each by its front mode (TlsFront.h),
// with the failure text the exchange ends with. None of them may see a request byte.
#include <string_view>
#include "fixtures/Fixtures.h"

namespace tls_cases {

inline constexpr std::u16string_view kWrongName = u"TLS: certificate does not match the host name.";
inline constexpr std::u16string_view kNotAccepted = u"TLS: certificate not accepted.";
inline constexpr std::u16string_view kTruncated = u"TLS: the connection was cut before the reply ended.";

// A certificate of the name and key policy (the front's mode) served to a client
// that names the gateway `host` in SERVIDOR, and the verdict: no text means
// accepted (the request goes out and the reply comes back). The hosts other than
// localhost and 127.0.0.1 are the resolver's spellings of 127.0.0.1 (make-certs.sh).
struct NamedServer {
  std::string_view mode;
  std::string_view host;
  std::u16string_view text;
};

inline constexpr NamedServer kNamedServers[] = {
    {"wildcard", "127.0.1", u""},                 // *.0.1: one whole label under two
    {"wildcard", "0x7f.0.0.1", kWrongName},       // two labels where the wildcard stands for one
    {"wildcard-tld", "127.1", kWrongName},        // *.1: a wildcard right under the top level
    {"wildcard-apex", "127.1", kWrongName},       // *.127.1 is not 127.1 itself
    {"wildcard-partial", "127.0.1", kWrongName},  // 1*.0.1: no partial wildcards
    {"cn-only", "localhost", u""},                // the common name counts when there is no DNS name
    {"cn-not-san", "localhost", kWrongName},      // and only then
    {"upper-case", "localhost", u""},             // letter case does not count
    {"rsa-1024", "localhost", u"TLS: certificate not accepted."},
    {"ip-san", "127.0.0.1", u""},  // an address only against IP names
    {"valid", "127.0.0.1", u""},
    {"ip-in-cn", "127.0.0.1", kWrongName},
    {"ip-in-dns", "127.0.0.1", kWrongName},
    {"ip-san", "localhost", kWrongName},
    // Outside its intermediate's permitted names, or inside its excluded ones.
    {"constrained-outside", "localhost", u"TLS: certificate not accepted."},
    {"constrained-excluded", "localhost", u"TLS: certificate not accepted."},
    {"constrained-inside", "localhost", u""},
    // The host itself against every subtree of the chain: permitted 0.1 or localhost,
    // excluded 127.0.1 or 127.1 (make-certs.sh), for a SAN, a wildcard SAN, a CN and a
    // wildcard CN. A chain with constraints never falls back to the CN.
    {"nc-permitted-san", "127.0.1", u""},
    {"nc-permitted-san-outside", "127.1", kNotAccepted},  // the chain engine's own verdict on the SAN
    {"nc-permitted-wildcard", "0x7f.0.1", u""},
    {"nc-permitted-wildcard-outside", "0x7f.0.1", kNotAccepted},  // *.0.1 under permitted 127.0.1
    {"nc-permitted-cn", "localhost", kWrongName},
    {"nc-permitted-cn-outside", "localhost", kWrongName},
    {"nc-permitted-cn-wildcard", "127.0.1", kWrongName},
    {"nc-permitted-cn-wildcard-outside", "127.0.1", kWrongName},
    {"nc-excluded-san", "127.0.1", u""},
    {"nc-excluded-san-inside", "127.0.1", kNotAccepted},
    {"nc-excluded-wildcard", "127.0.1", kWrongName},  // *.0.1 is not inside 127.0.1, the host is
    {"nc-excluded-wildcard", "0x7f.0.1", u""},
    {"nc-excluded-cn", "localhost", kWrongName},
    {"nc-excluded-cn-allowed", "localhost", kWrongName},
    {"nc-excluded-cn-wildcard", "127.0.1", kWrongName},
    {"nc-excluded-cn-wildcard", "0x7f.0.1", kWrongName},
    {"nc-excluded-noncritical", "127.0.1", kWrongName},  // applied as if critical
    {"nc-ip-permitted", "127.0.0.1", u""},               // permitted 127.0.0.0/8
    {"nc-ip-excluded", "127.0.0.1", kNotAccepted},       // excluded 127.0.0.0/24
    // Malformed constraints, and more subtrees than are ever compared.
    {"nc-neither", "localhost", kNotAccepted},
    {"nc-empty", "localhost", kNotAccepted},
    {"nc-leading-period", "127.0.1", kNotAccepted},  // permitted .0.1
    {"nc-bad-san", "127.0.1", kNotAccepted},         // bad..0.1 beside 127.0.1
    {"nc-in-leaf", "127.0.1", kNotAccepted},
    {"nc-in-leaf-critical", "127.0.1", kNotAccepted},
    {"nc-pathological", "127.0.1", kNotAccepted},  // 2,048 subtrees over 2,048 names
    // The key floor over the whole chain, and the key types accepted by name.
    {"root-rsa-1024", "localhost", kNotAccepted},
    {"root-dsa", "localhost", kNotAccepted},
    {"rsa-pss-1024", "localhost", kNotAccepted},
    {"ed25519", "localhost", u""},
};

// The stream after a good handshake: the gateway sends `reply` and closes, and the
// front (its mode) passes that on as it is, without the closing alert or with a
// record cut in half, or renegotiates first. No text means result 1 with `body`.
struct StreamCase {
  std::string_view name;
  std::string_view mode;
  std::string_view reply;
  std::u16string_view text;
  std::string_view body;
  // Through the DLLs under Wine, where it differs: Wine 8's Schannel cannot answer a
  // renegotiation request (its InitializeSecurityContext wants a record to start
  // from, and the server waits for the client's greeting), so the read times out.
  std::u16string_view wineText = u"";
};

inline constexpr std::string_view kSized = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n12345";
inline constexpr std::string_view kToTheClose = "HTTP/1.1 200 OK\r\n\r\n12345";

inline constexpr StreamCase kStreamCases[] = {
    {"close-delimited body, closing alert", "valid", kToTheClose, u"", "12345"},
    {"close-delimited body, bare close", "no-close-notify", kToTheClose, kTruncated, ""},
    {"Content-Length body complete, bare close", "no-close-notify", kSized, u"", "12345"},
    {"chunked body complete, bare close", "no-close-notify",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n12345\r\n0\r\n\r\n", u"", "12345"},
    // A refusal code would be read from the two bytes that came.
    {"Content-Length body cut short, bare close", "no-close-notify", "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n-2",
     kTruncated, ""},
    // With the closing alert the cut is the gateway's own, as on a plain connection.
    {"Content-Length body cut short, closing alert", "valid", "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n12345",
     u"Connection Closed Gracefully.", ""},
    {"close-delimited body, record cut", "cut-record", kToTheClose, kTruncated, ""},
    {"Content-Length body short, record cut", "cut-record", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n12345",
     kTruncated, ""},
    {"renegotiated, same certificate", "renegotiate", kSized, u"", "12345", fixtures::kReadTimedOut},
    {"renegotiated to another certificate", "renegotiate-other", kSized, kWrongName, "", fixtures::kReadTimedOut},
};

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
    {"stall-handshake", fixtures::kConnectTimedOut},
};

}  // namespace tls_cases
