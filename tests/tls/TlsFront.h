#pragma once
// The TLS test gateway: a TLS server on 127.0.0.1 in front of the plain fake gateway.
// Each connection it accepts behaves by the mode set at that moment: a handshake with
// one of the test certificates (see make-certs.sh) and then the decrypted bytes relayed
// both ways to the fake gateway (so its scripts, replies and recorded requests are the
// same as over plain HTTP), or one of the broken servers below. Linux only (OpenSSL).
//
// Mode names, for the control channel: one command per connection on 127.0.0.1,
//   MODE <name>\n   ->  OK\n
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tls_front {

enum class Mode {
  kValid,             // valid.pem: issued by the test CA for localhost
  kExpired,           // expired.pem
  kWrongName,         // wrong-name.pem: for gateway.invalid
  kSelfSigned,        // self-signed.pem
  kUnknownIssuer,     // unknown-issuer.pem: issued by a CA nobody trusts
  kOldProtocol,       // valid.pem, but TLS 1.1 at most: no protocol in common with the client
  kPlainHttp,         // answers the greeting as a plain HTTP server does: 400 Bad Request
  kCloseInHandshake,  // sends the first half of its answer to the greeting, then closes
  kStallHandshake,    // reads the greeting and never answers
};

// "valid", "expired", "wrong-name", "self-signed", "unknown-issuer", "old-protocol",
// "plain-http", "close-in-handshake", "stall-handshake"; false for any other name.
bool ParseMode(std::string_view name, Mode& mode);
std::string_view ModeName(Mode mode);

class TlsFront {
 public:
  // Listens on 127.0.0.1:port, relays to 127.0.0.1:upstreamPort, takes the
  // certificates from certDir; a control channel on 127.0.0.1:*controlPort when
  // given (0: any free port). Starts in kValid. Throws std::runtime_error.
  TlsFront(std::uint16_t port, std::uint16_t upstreamPort, const std::string& certDir, bool control = false,
           std::uint16_t controlPort = 0);
  // Ends every connection and joins its threads.
  ~TlsFront();
  TlsFront(const TlsFront&) = delete;
  TlsFront& operator=(const TlsFront&) = delete;

  // For connections accepted from now on.
  void SetMode(Mode mode);
  std::uint16_t controlPort() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tls_front
