#pragma once
// The TLS test gateway: a TLS server on 127.0.0.1 in front of the plain fake gateway.
// Each connection it accepts behaves by the mode set at that moment: a handshake with
// one of the test certificates (see make-certs.sh) and then the decrypted bytes relayed
// both ways to the fake gateway (so its scripts, replies and recorded requests are the
// same as over plain HTTP), or one of the broken servers below. Linux only (OpenSSL).
//
// Mode names, for the control channel: one command per connection on 127.0.0.1,
//   MODE <name>\n   ->  OK\n
//   FINISHED\n      ->  OK alert|bare <server name>\n   (NextFinished; ERR none\n when none came)
//   FORGET\n        ->  OK\n                             (ForgetFinished)
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tls_front {

enum class Mode {
  kValid,          // valid.pem: issued by the test CA for localhost
  kExpired,        // expired.pem
  kWrongName,      // wrong-name.pem: for gateway.invalid
  kSelfSigned,     // self-signed.pem
  kUnknownIssuer,  // unknown-issuer.pem: issued by a CA nobody trusts
  // Certificates of the shared name and key policy, each <name>.pem (see make-certs.sh).
  kWildcard,         // *.0.1
  kWildcardTld,      // *.1
  kWildcardApex,     // *.127.1
  kWildcardPartial,  // 1*.0.1
  kCnOnly,           // CN=localhost and no subjectAltName
  kCnNotSan,         // CN=localhost, DNS:gateway.invalid
  kUpperCase,        // DNS:LOCALHOST
  kRsa1024,          // for localhost, an RSA key of 1024 bits
  kIpSan,            // IP:127.0.0.1 only
  kIpInCn,           // CN=127.0.0.1 and no subjectAltName
  kIpInDns,          // DNS:127.0.0.1
  // valid.pem, and then the stream after the handshake is not what it should be:
  kNoCloseNotify,     // the gateway's close becomes a TCP close without the closing alert
  kCutRecord,         // at the gateway's close, half a record (of "67890"), then a TCP close
  kKeyUpdate,         // a TLS 1.3 key update (the client's asked for) before each piece of the reply
  kRenegotiate,       // TLS 1.2, renegotiated with the same certificate before the reply
  kRenegotiateOther,  // TLS 1.2, renegotiated to wrong-name.pem before the reply
  kOldProtocol,       // valid.pem, but TLS 1.1 at most: no protocol in common with the client
  kPlainHttp,         // answers the greeting as a plain HTTP server does: 400 Bad Request
  kCloseInHandshake,  // sends the first half of its answer to the greeting, then closes
  kStallHandshake,    // reads the greeting and never answers
  // Leaves for localhost under a name-constrained intermediate, each <name>.pem.
  kConstrainedOutside,   // the intermediate permits only gateway.invalid
  kConstrainedExcluded,  // the intermediate excludes localhost
  kConstrainedInside,    // the intermediate permits only localhost
  // The chains of kChainServers (TlsCases.h), each <name>.pem: name constraints, keys above the leaf.
  kNcPermittedSan,
  kNcPermittedSanOutside,
  kNcPermittedWildcard,
  kNcPermittedWildcardOutside,
  kNcPermittedCn,
  kNcPermittedCnOutside,
  kNcPermittedCnWildcard,
  kNcPermittedCnWildcardOutside,
  kNcExcludedSan,
  kNcExcludedSanInside,
  kNcExcludedWildcard,
  kNcExcludedCn,
  kNcExcludedCnAllowed,
  kNcExcludedCnWildcard,
  kNcExcludedNoncritical,
  kNcIpPermitted,
  kNcIpExcluded,
  kNcNeither,
  kNcEmpty,
  kNcLeadingPeriod,
  kNcBadSan,
  kNcInLeaf,
  kNcInLeafCritical,
  kNcPathological,
  kRootRsa1024,
  kRootDsa,
  kRsaPss1024,
  kEd25519,
};

// "valid", "expired", "wrong-name", "self-signed", "unknown-issuer", the certificate
// file names above, "no-close-notify", "cut-record", "key-update", "renegotiate",
// "renegotiate-other", "old-protocol", "plain-http", "close-in-handshake",
// "stall-handshake", "constrained-outside", "constrained-excluded",
// "constrained-inside", the chain names (make-certs.sh); false for any other name.
bool ParseMode(std::string_view name, Mode& mode);
std::string_view ModeName(Mode mode);

// What the front saw of one client whose handshake succeeded.
struct Finished {
  std::string serverName;  // the SNI it sent, empty for none
  bool closingAlert;       // it ended the session with its closing alert
};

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
  // The next relayed session to end, oldest first: waits for it (nullopt when none
  // ends within a connection's lifetime).
  std::optional<Finished> NextFinished();
  void ForgetFinished();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tls_front
