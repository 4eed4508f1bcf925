// The texts of a failed exchange as the host reads them after "regSMS.Mivora: ",
// one per reason, made in one place: the socket error descriptions the README
// lists, the resolver's numbers without one, the status line as received.
#include <gtest/gtest.h>

#include "http/Failure.h"
#include "platform/Tls.h"
#include "text/Charsets.h"

using http::Failure;
using http::Reason;

// Compares whole texts, so punctuation and the CR LF inside the socket texts count as well.
TEST(FailureText, EachReasonHasItsText) {
  using Cause = platform::TlsError::Cause;
  // Failure::Tls takes the cause as a number, and a scoped enum does not convert to int without a
  // cast.
  const auto tls = [](Cause cause) { return Failure::Tls(static_cast<int>(cause)); };
  const struct {
    Failure failure;
    std::string text;
  } cases[] = {
      {Failure::Socket(10061), "Socket Error # 10061\r\nConnection refused."},
      {Failure::Socket(10060), "Socket Error # 10060\r\nConnection timed out."},
      {Failure::Socket(10054), "Socket Error # 10054\r\nConnection reset by peer."},
      {Failure::Socket(10053), "Socket Error # 10053\r\nSoftware caused connection abort."},
      {Failure::Socket(10050), "Socket Error # 10050\r\nNetwork is down."},
      {Failure::Socket(10051), "Socket Error # 10051\r\nNetwork is unreachable."},
      {Failure::Socket(10064), "Socket Error # 10064\r\nHost is down."},
      {Failure::Socket(10065), "Socket Error # 10065\r\nNo route to host."},
      {Failure::Socket(11001), "Socket Error # 11001\r\nHost not found."},
      {Failure::Socket(11002), "Socket Error # 11002\r\n"},
      {Failure::Socket(11004), "Socket Error # 11004\r\n"},
      {Failure::Socket(4242), "Socket Error # 4242\r\n"},  // a number no table knows
      {Failure(Reason::kConnectTimeout), "Connect timed out."},
      {Failure(Reason::kReadTimeout), "Read timed out."},
      {Failure::Status("HTTP/1.1 404 Not Found"), "HTTP/1.1 404 Not Found"},
      {Failure::Status("HTTP/1.1 500 Erro \xC3\xA9"), "HTTP/1.1 500 Erro ??"},  // 7-bit, as received
      {Failure(Reason::kClosedGracefully), "Connection Closed Gracefully."},
      {Failure(Reason::kMaxLineLength), "Max line length exceeded."},
      {Failure(Reason::kMaxHeaderCount), "Max header count exceeded."},
      {Failure(Reason::kMaxHeaderSize), "Max header size exceeded."},
      {Failure(Reason::kMaxBodySize), "Max body size exceeded."},
      {Failure(Reason::kInvalidChunkSize), "Invalid chunk size."},
      {Failure(Reason::kInvalidChunkData), "Invalid chunk data."},
      {Failure(Reason::kConflictingContentLength), "Conflicting Content-Length."},
      {tls(Cause::kUntrustedIssuer), "TLS: certificate issuer not trusted."},
      {tls(Cause::kExpired), "TLS: certificate expired or not yet valid."},
      {tls(Cause::kWrongName), "TLS: certificate does not match the host name."},
      {tls(Cause::kRejected), "TLS: certificate not accepted."},
      {tls(Cause::kPlainHttp), "TLS: the server answered in plain HTTP."},
      {tls(Cause::kClosed), "TLS: the server closed the connection during the handshake."},
      {tls(Cause::kHandshake), "TLS: handshake failed."},
      {tls(Cause::kBroken), "TLS: invalid data from the server."},
      {tls(Cause::kSystem), "TLS: not available on this system."},
  };
  // The expected text also serves as the case's label in a failure report.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The expected texts are pure ASCII, so a letter beyond ASCII left in the message would encode
    // to several bytes and fail the comparison.
    EXPECT_EQ(text::EncodeUtf8(c.failure.message()), c.text);
  }
}
