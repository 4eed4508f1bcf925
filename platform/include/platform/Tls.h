#pragma once
// TLS client over an already connected stream, through the system's own TLS:
// Schannel on Windows, OpenSSL elsewhere. The handshake sends the host name (SNI;
// none for a dotted IPv4 address) and the server's certificate chain is verified
// against the system's trusted roots, its names and key by the one policy of both
// (src/TlsPolicy.h); nothing is sent over the session before that.
#include <exception>
#include <memory>
#include <string>

#include "platform/Stream.h"

namespace platform {

// Why a session could not be set up.
class TlsError : public std::exception {
 public:
  enum class Cause {
    kUntrustedIssuer,  // the chain does not end at a trusted root (self-signed, unknown issuer)
    kExpired,          // a certificate is outside its validity period
    kWrongName,        // the certificate is not for the host name
    kRejected,         // any other verdict on the certificate (bad signature, wrong use, ...)
    kPlainHttp,        // the server answered the greeting in plain HTTP
    kClosed,           // the server closed the connection before the handshake ended
    kHandshake,        // any other failure of the handshake (no common protocol, a bad message)
    kBroken,           // after the handshake, data from the server that is not valid TLS
    kSystem,           // the system's TLS could not be set up at all
    kTruncated,        // the connection ended without the server's closing alert, or inside a record
    kSend,             // the request could not be encrypted
  };
  explicit TlsError(Cause cause) noexcept : cause_(cause) {}
  Cause cause() const noexcept { return cause_; }
  const char* what() const noexcept override { return "TLS error"; }

 private:
  Cause cause_;
};

class TlsSession : public Stream {
 public:
  // Runs the handshake with `host` over `transport` before `deadline` and verifies
  // the server. Throws TlsError, SocketError, or SocketTimeout(kConnect) when the
  // deadline passes first. The transport must outlive the session.
  TlsSession(Stream& transport, const std::string& host, Deadline deadline);
  // Sends the client's closing alert (best effort, within the last deadline given, and
  // never after a failure); the server's answer to it is not waited for.
  ~TlsSession() override;
  TlsSession(const TlsSession&) = delete;
  TlsSession& operator=(const TlsSession&) = delete;

  void SendAll(std::string_view bytes, Deadline deadline) override;
  // 0 only after the server's closing alert. A connection that ends without it, or
  // inside a record, throws TlsError(kTruncated): whoever sits on the path can cut it.
  std::size_t Receive(char* buffer, std::size_t size, Deadline deadline) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
