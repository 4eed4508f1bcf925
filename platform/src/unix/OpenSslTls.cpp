// TLS through OpenSSL, the server verified against the system's trusted roots
// (OpenSSL's default paths; SSL_CERT_FILE and SSL_CERT_DIR redirect them) and its
// keys and names (the host against the chain's name constraints too) by the shared
// policy (TlsPolicy.h). OpenSSL works on memory buffers
// here and the bytes travel through the transport, so the waits, deadlines and
// errors are the transport's own.
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "TlsPolicy.h"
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
struct NamesFreer {
  void operator()(GENERAL_NAMES* names) const { GENERAL_NAMES_free(names); }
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

std::string Bytes(const ASN1_STRING* value) {
  return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                     static_cast<std::size_t>(ASN1_STRING_length(value)));
}

// The leaf's names as the policy reads them: the subjectAltName entries as written,
// and the first common name in UTF-8.
tls_policy::CertificateNames NamesOf(X509* leaf) {
  tls_policy::CertificateNames names;
  const std::unique_ptr<GENERAL_NAMES, NamesFreer> alternatives(
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(leaf, NID_subject_alt_name, nullptr, nullptr)));
  for (int i = 0; alternatives != nullptr && i < sk_GENERAL_NAME_num(alternatives.get()); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(alternatives.get(), i);
    if (name->type == GEN_DNS) names.dnsNames.push_back(Bytes(name->d.dNSName));
    if (name->type == GEN_IPADD) names.ipAddresses.push_back(Bytes(name->d.iPAddress));
  }
  const X509_NAME* subject = X509_get_subject_name(leaf);
  const int index = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
  if (index >= 0) {
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index)));
    if (length >= 0) names.commonName.assign(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(length));
    OPENSSL_free(utf8);
  }
  return names;
}

tls_policy::KeyType KeyTypeOf(int id) {
  switch (id) {
    case EVP_PKEY_RSA:
    case EVP_PKEY_RSA_PSS: return tls_policy::KeyType::kRsa;
    case EVP_PKEY_EC: return tls_policy::KeyType::kEc;
    case EVP_PKEY_ED25519: return tls_policy::KeyType::kEd25519;
    case EVP_PKEY_ED448: return tls_policy::KeyType::kEd448;
    case EVP_PKEY_DSA: return tls_policy::KeyType::kDsa;
    default: return tls_policy::KeyType::kOther;
  }
}

bool KeyAcceptable(X509* certificate) {
  const EVP_PKEY* key = X509_get0_pubkey(certificate);
  return key != nullptr && tls_policy::KeyAcceptable(KeyTypeOf(EVP_PKEY_get_base_id(key)), EVP_PKEY_get_bits(key));
}

struct ConstraintsFreer {
  void operator()(NAME_CONSTRAINTS* constraints) const { NAME_CONSTRAINTS_free(constraints); }
};

// One list of subtrees into the policy's dNSName and iPAddress lists.
void ReadSubtrees(const STACK_OF(GENERAL_SUBTREE) * subtrees, std::vector<std::string>& dns,
                  std::vector<std::string>& ip, std::size_t& other) {
  for (int i = 0; i < sk_GENERAL_SUBTREE_num(subtrees); ++i) {
    const GENERAL_NAME* base = sk_GENERAL_SUBTREE_value(subtrees, i)->base;
    if (base->type == GEN_DNS) {
      dns.push_back(Bytes(base->d.dNSName));
    } else if (base->type == GEN_IPADD) {
      ip.push_back(Bytes(base->d.iPAddress));
    } else {
      ++other;
    }
  }
}

// The name constraints of the verified chain, the leaf first.
tls_policy::ChainConstraints ConstraintsOf(STACK_OF(X509) * chain) {
  tls_policy::ChainConstraints constraints;
  for (int i = 0; i < sk_X509_num(chain); ++i) {
    int critical = -1;
    const std::unique_ptr<NAME_CONSTRAINTS, ConstraintsFreer> decoded(static_cast<NAME_CONSTRAINTS*>(
        X509_get_ext_d2i(sk_X509_value(chain, i), NID_name_constraints, &critical, nullptr)));
    if (critical == -1) continue;  // none (-2: more than one, and decoded is null)
    if (decoded == nullptr) constraints.unreadable = true;
    if (i == 0) constraints.leafHasConstraints = true;
    if (decoded == nullptr || i == 0) continue;
    tls_policy::NameConstraints& c = constraints.authorities.emplace_back();
    ReadSubtrees(decoded->permittedSubtrees, c.permittedDns, c.permittedIp, c.otherSubtrees);
    ReadSubtrees(decoded->excludedSubtrees, c.excludedDns, c.excludedIp, c.otherSubtrees);
  }
  return constraints;
}

// Called by OpenSSL in every handshake of the session (a renegotiation too) in place
// of its own verification, which runs first: its verdict on the chain stands. Every key
// of the chain it built, and the names against the host, are then the policy's.
int VerifyChain(X509_STORE_CTX* store, void*) {
  if (X509_verify_cert(store) != 1) return 0;
  const SSL* ssl = static_cast<const SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  const auto* host = ssl != nullptr ? static_cast<const std::string*>(SSL_get_app_data(ssl)) : nullptr;
  STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(store);
  X509* leaf = chain != nullptr ? sk_X509_value(chain, 0) : nullptr;
  if (host == nullptr || leaf == nullptr) {
    X509_STORE_CTX_set_error(store, X509_V_ERR_UNSPECIFIED);
    return 0;
  }
  for (int i = 0; i < sk_X509_num(chain); ++i) {
    if (!KeyAcceptable(sk_X509_value(chain, i))) {
      X509_STORE_CTX_set_error(store, i == 0 ? X509_V_ERR_EE_KEY_TOO_SMALL : X509_V_ERR_CA_KEY_TOO_SMALL);
      return 0;
    }
  }
  switch (tls_policy::JudgeNames(NamesOf(leaf), ConstraintsOf(chain), *host)) {
    case tls_policy::Verdict::kAccepted: return 1;
    case tls_policy::Verdict::kWrongName:
      X509_STORE_CTX_set_error(
          store, tls_policy::IsIpAddress(*host) ? X509_V_ERR_IP_ADDRESS_MISMATCH : X509_V_ERR_HOSTNAME_MISMATCH);
      return 0;
    case tls_policy::Verdict::kRejected: break;
  }
  X509_STORE_CTX_set_error(store, X509_V_ERR_UNSUPPORTED_CONSTRAINT_SYNTAX);
  return 0;
}

// One context for the whole process, made on the first HTTPS call: loading the
// system's bundle of roots costs far more than a handshake. OpenSSL lets threads share
// a configured context; nothing changes it after this.
SSL_CTX* SharedContext() {
  static const std::unique_ptr<SSL_CTX, ContextFreer> shared = [] {
    std::unique_ptr<SSL_CTX, ContextFreer> context(SSL_CTX_new(TLS_client_method()));
    if (context == nullptr || SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_default_verify_paths(context.get()) != 1) {
      return std::unique_ptr<SSL_CTX, ContextFreer>();
    }
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(context.get(), VerifyChain, nullptr);
    return context;
  }();
  if (shared == nullptr) throw TlsError(Cause::kSystem);
  return shared.get();
}

// An end of the stream that OpenSSL reports as an error rather than as "want more".
bool IsUnexpectedEnd(int error) {
  if (error == SSL_ERROR_SYSCALL) return ERR_peek_error() == 0;
  return error == SSL_ERROR_SSL && ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING;
}

}  // namespace

struct TlsSession::State {
  State(Stream& t, const std::string& h) : transport(t), host(h) {}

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

  // Marks the session unusable (no closing alert after this) and gives the error.
  TlsError Failed(Cause cause) {
    usable = false;
    return TlsError(cause);
  }

  Stream& transport;
  const std::string host;  // read by VerifyChain through the session's app data
  std::unique_ptr<SSL, SessionFreer> ssl;
  BIO* fromNetwork = nullptr;  // both owned by ssl
  BIO* toNetwork = nullptr;
  std::string greeting;  // the server's first bytes, to tell a plain HTTP server
  bool usable = false;   // the handshake is done and nothing has failed since
  Deadline lastDeadline{};
};

TlsSession::TlsSession(Stream& transport, const std::string& host, Deadline deadline)
    : state_(std::make_unique<State>(transport, host)) {
  State& s = *state_;
  s.ssl.reset(SSL_new(SharedContext()));
  if (s.ssl == nullptr) throw TlsError(Cause::kSystem);
  SSL_set_app_data(s.ssl.get(), &s.host);
  // A name goes out as SNI; an address does not (SNI carries no addresses).
  if (!tls_policy::IsIpAddress(host) && SSL_set_tlsext_host_name(s.ssl.get(), host.c_str()) != 1) {
    throw TlsError(Cause::kSystem);
  }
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
  s.usable = true;
  s.lastDeadline = deadline;
}

TlsSession::~TlsSession() {
  State& s = *state_;
  if (!s.usable) return;
  // The closing alert tells the server the client read all it wanted; a server
  // that cannot take it any more changes nothing for a call that is over.
  try {
    ERR_clear_error();
    SSL_shutdown(s.ssl.get());
    s.Flush(s.lastDeadline);
  } catch (const std::exception&) {
  }
  ERR_clear_error();
}

void TlsSession::SendAll(std::string_view bytes, Deadline deadline) {
  State& s = *state_;
  s.lastDeadline = deadline;
  if (!bytes.empty()) {
    std::size_t written = 0;
    ERR_clear_error();
    // Into memory: it takes everything at once.
    if (SSL_write_ex(s.ssl.get(), bytes.data(), bytes.size(), &written) != 1) throw s.Failed(Cause::kSend);
  }
  s.Flush(deadline);
}

std::size_t TlsSession::Receive(char* buffer, std::size_t size, Deadline deadline) {
  State& s = *state_;
  s.lastDeadline = deadline;
  // Checked before every read, as on a plain connection.
  if (Now() >= deadline) throw SocketTimeout(SocketTimeout::Phase::kTransfer);
  for (;;) {
    std::size_t got = 0;
    ERR_clear_error();
    const int read = SSL_read_ex(s.ssl.get(), buffer, size, &got);
    if (read == 1) return got;
    const int error = SSL_get_error(s.ssl.get(), read);
    if (error == SSL_ERROR_ZERO_RETURN) return 0;  // the server's closing alert
    if (error != SSL_ERROR_WANT_READ) {
      if (IsUnexpectedEnd(error)) throw s.Failed(Cause::kTruncated);
      // A renegotiation whose certificate fails says why, as the first handshake does.
      const long verdict = SSL_get_verify_result(s.ssl.get());
      throw s.Failed(verdict != X509_V_OK ? CauseOfVerifyResult(verdict) : Cause::kBroken);
    }
    s.Flush(deadline);  // what TLS 1.3 answers after the handshake (key updates), a renegotiation
    // The stream ended without the closing alert, perhaps inside a record: whoever
    // cut it may have cut the reply too.
    if (!s.Fill(deadline)) throw s.Failed(Cause::kTruncated);
  }
}

}  // namespace platform
