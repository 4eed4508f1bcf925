// TLS through OpenSSL, the server verified against the system's trusted roots
// (OpenSSL's default paths; SSL_CERT_FILE and SSL_CERT_DIR redirect them). OpenSSL
// works on memory buffers here and the bytes travel through the transport, so the
// waits, deadlines and errors are the transport's own.
#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "platform/Clock.h"
#include "platform/Socket.h"
#include "platform/Tls.h"

namespace platform {
namespace {

using Cause = TlsError::Cause;

constexpr std::size_t kReadPiece = 16 * 1024 + 512;  // one TLS record and its overhead

struct ContextFreer {
  void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct SessionFreer {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};

Cause CauseOfVerifyResult(long result) {
  switch (result) {
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED: return Cause::kUntrustedIssuer;
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID: return Cause::kExpired;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH: return Cause::kWrongName;
    default: return Cause::kRejected;
  }
}

bool IsIpv4Address(const std::string& host) {
  in_addr address{};
  return inet_pton(AF_INET, host.c_str(), &address) == 1;
}

}  // namespace

struct TlsSession::State {
  explicit State(Stream& t) : transport(t) {}

  // Sends what OpenSSL has written, in one piece.
  void Flush(Deadline deadline) {
    const std::size_t pending = BIO_ctrl_pending(toNetwork);
    if (pending == 0) return;
    std::string bytes(pending, '\0');
    const int got = BIO_read(toNetwork, bytes.data(), static_cast<int>(pending));
    transport.SendAll(std::string_view(bytes.data(), static_cast<std::size_t>(std::max(got, 0))), deadline);
  }

  // Hands OpenSSL more of the server's bytes; false when the server has closed.
  bool Fill(Deadline deadline) {
    char piece[kReadPiece];
    const std::size_t got = transport.Receive(piece, sizeof piece, deadline);
    if (got == 0) return false;
    if (greeting.size() < 5) greeting.append(piece, std::min<std::size_t>(got, 5 - greeting.size()));
    BIO_write(fromNetwork, piece, static_cast<int>(got));
    return true;
  }

  void Handshake(Deadline deadline) {
    for (;;) {
      ERR_clear_error();
      const int done = SSL_do_handshake(ssl.get());
      if (done == 1) {
        Flush(deadline);
        return;
      }
      const int error = SSL_get_error(ssl.get(), done);
      if (error == SSL_ERROR_WANT_READ) {
        Flush(deadline);
        if (!Fill(deadline)) throw TlsError(Cause::kClosed);
        if (greeting.starts_with("HTTP/")) throw TlsError(Cause::kPlainHttp);
        continue;
      }
      const long verdict = SSL_get_verify_result(ssl.get());
      throw TlsError(verdict != X509_V_OK ? CauseOfVerifyResult(verdict) : Cause::kHandshake);
    }
  }

  Stream& transport;
  std::unique_ptr<SSL_CTX, ContextFreer> context;
  std::unique_ptr<SSL, SessionFreer> ssl;
  BIO* fromNetwork = nullptr;  // both owned by ssl
  BIO* toNetwork = nullptr;
  std::string greeting;  // the server's first bytes, to tell a plain HTTP server
};

TlsSession::TlsSession(Stream& transport, const std::string& host, Deadline deadline)
    : state_(std::make_unique<State>(transport)) {
  State& s = *state_;
  s.context.reset(SSL_CTX_new(TLS_client_method()));
  if (s.context == nullptr || SSL_CTX_set_min_proto_version(s.context.get(), TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_default_verify_paths(s.context.get()) != 1) {
    throw TlsError(Cause::kSystem);
  }
  SSL_CTX_set_verify(s.context.get(), SSL_VERIFY_PEER, nullptr);
  s.ssl.reset(SSL_new(s.context.get()));
  if (s.ssl == nullptr) throw TlsError(Cause::kSystem);
  // A name goes out as SNI and is checked against the certificate's DNS names; an
  // address only against its IP addresses (SNI carries no addresses).
  const bool named = !IsIpv4Address(host);
  const bool checked =
      named ? SSL_set_tlsext_host_name(s.ssl.get(), host.c_str()) == 1 && SSL_set1_host(s.ssl.get(), host.c_str()) == 1
            : X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(s.ssl.get()), host.c_str()) == 1;
  if (!checked) throw TlsError(Cause::kSystem);
  s.fromNetwork = BIO_new(BIO_s_mem());
  s.toNetwork = BIO_new(BIO_s_mem());
  if (s.fromNetwork == nullptr || s.toNetwork == nullptr) {
    BIO_free(s.fromNetwork);
    BIO_free(s.toNetwork);
    throw TlsError(Cause::kSystem);
  }
  SSL_set_bio(s.ssl.get(), s.fromNetwork, s.toNetwork);
  SSL_set_connect_state(s.ssl.get());
  try {
    s.Handshake(deadline);
  } catch (const SocketTimeout&) {
    throw SocketTimeout(SocketTimeout::Phase::kConnect);  // the connect timeout covers the handshake
  }
}

TlsSession::~TlsSession() = default;

void TlsSession::SendAll(std::string_view bytes, Deadline deadline) {
  State& s = *state_;
  if (!bytes.empty()) {
    std::size_t written = 0;
    ERR_clear_error();
    // Into memory: it takes everything at once.
    if (SSL_write_ex(s.ssl.get(), bytes.data(), bytes.size(), &written) != 1) throw TlsError(Cause::kBroken);
  }
  s.Flush(deadline);
}

std::size_t TlsSession::Receive(char* buffer, std::size_t size, Deadline deadline) {
  State& s = *state_;
  // Checked before every read, as on a plain connection.
  if (Now() >= deadline) throw SocketTimeout(SocketTimeout::Phase::kTransfer);
  for (;;) {
    std::size_t got = 0;
    ERR_clear_error();
    const int read = SSL_read_ex(s.ssl.get(), buffer, size, &got);
    if (read == 1) return got;
    const int error = SSL_get_error(s.ssl.get(), read);
    if (error == SSL_ERROR_ZERO_RETURN) return 0;  // the server's closing alert
    if (error != SSL_ERROR_WANT_READ) throw TlsError(Cause::kBroken);
    s.Flush(deadline);                // what TLS 1.3 answers after the handshake (key updates)
    if (!s.Fill(deadline)) return 0;  // closed without a closing alert, as a plain connection ends
  }
}

}  // namespace platform
