// TLS through Schannel (SSPI), with the server's chain verified by CryptoAPI against
// the system's trusted roots: Schannel is told to leave the certificate to us, so the
// verdict and its cause are the same on every Windows version and under Wine.
#define SECURITY_WIN32
#define SCHANNEL_USE_BLACKLISTS  // declares SCH_CREDENTIALS, which needs UNICODE_STRING
#include <windows.h>
// windows.h first.
#include <subauth.h>
// subauth.h before schannel.h.
#include <schannel.h>
#include <security.h>
#include <wincrypt.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/Socket.h"
#include "platform/Tls.h"

namespace platform {
namespace {

using Cause = TlsError::Cause;

constexpr DWORD kContextRequest = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                  ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM | ISC_REQ_MANUAL_CRED_VALIDATION;
// A server that keeps asking for a client certificate we do not have cannot loop us forever.
constexpr int kMaxCredentialRetries = 4;
constexpr std::size_t kReadPiece = 16 * 1024 + 512;  // one TLS record and its overhead

class Credentials {
 public:
  Credentials() {
    // TLS 1.2 and 1.3 where the system offers them; SCH_CREDENTIALS is what enables
    // 1.3, systems older than Windows 10 1809 only know SCHANNEL_CRED (1.2 at most).
    TLS_PARAMETERS parameters{};
    parameters.grbitDisabledProtocols =
        SP_PROT_SSL2_CLIENT | SP_PROT_SSL3_CLIENT | SP_PROT_TLS1_0_CLIENT | SP_PROT_TLS1_1_CLIENT;
    SCH_CREDENTIALS modern{};
    modern.dwVersion = SCH_CREDENTIALS_VERSION;
    modern.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO;
    modern.cTlsParameters = 1;
    modern.pTlsParameters = &parameters;
    if (Acquire(&modern)) return;
    SCHANNEL_CRED legacy{};
    legacy.dwVersion = SCHANNEL_CRED_VERSION;
    legacy.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
    legacy.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO;
    if (!Acquire(&legacy)) throw TlsError(Cause::kSystem);
  }
  ~Credentials() { FreeCredentialsHandle(&handle_); }
  Credentials(const Credentials&) = delete;
  Credentials& operator=(const Credentials&) = delete;
  CredHandle* get() { return &handle_; }

 private:
  bool Acquire(void* data) {
    TimeStamp expiry;
    return AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND, nullptr, data,
                                     nullptr, nullptr, &handle_, &expiry) == SEC_E_OK;
  }
  CredHandle handle_{};
};

// A token Schannel allocated for us (ISC_REQ_ALLOCATE_MEMORY).
class OutputToken {
 public:
  OutputToken() : buffer_{0, SECBUFFER_TOKEN, nullptr}, description_{SECBUFFER_VERSION, 1, &buffer_} {}
  ~OutputToken() {
    if (buffer_.pvBuffer != nullptr) FreeContextBuffer(buffer_.pvBuffer);
  }
  OutputToken(const OutputToken&) = delete;
  OutputToken& operator=(const OutputToken&) = delete;
  SecBufferDesc* description() { return &description_; }
  std::string_view bytes() const {
    return buffer_.pvBuffer == nullptr ? std::string_view()
                                       : std::string_view(static_cast<const char*>(buffer_.pvBuffer), buffer_.cbBuffer);
  }

 private:
  SecBuffer buffer_;
  SecBufferDesc description_;
};

struct CertificateDeleter {
  void operator()(const CERT_CONTEXT* certificate) const { CertFreeCertificateContext(certificate); }
};
struct ChainDeleter {
  void operator()(const CERT_CHAIN_CONTEXT* chain) const { CertFreeCertificateChain(chain); }
};

std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

Cause CauseOfPolicyError(DWORD error) {
  switch (error) {
    case static_cast<DWORD>(CERT_E_UNTRUSTEDROOT):
    case static_cast<DWORD>(CERT_E_CHAINING):
    case static_cast<DWORD>(CERT_E_UNTRUSTEDTESTROOT):
    case static_cast<DWORD>(CERT_E_UNTRUSTEDCA): return Cause::kUntrustedIssuer;
    case static_cast<DWORD>(CERT_E_EXPIRED):
    case static_cast<DWORD>(CERT_E_VALIDITYPERIODNESTING): return Cause::kExpired;
    case static_cast<DWORD>(CERT_E_CN_NO_MATCH): return Cause::kWrongName;
    default: return Cause::kRejected;
  }
}

// The server's certificate, its chain to a trusted root, and the host name, by the
// system's SSL policy. Revocation is not checked: the lists may be out of reach.
void VerifyServer(CtxtHandle& context, const std::wstring& host) {
  const CERT_CONTEXT* received = nullptr;
  if (QueryContextAttributesW(&context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &received) != SEC_E_OK ||
      received == nullptr) {
    throw TlsError(Cause::kHandshake);
  }
  const std::unique_ptr<const CERT_CONTEXT, CertificateDeleter> certificate(received);

  char serverAuthentication[] = szOID_PKIX_KP_SERVER_AUTH;
  char* usages[] = {serverAuthentication};
  CERT_CHAIN_PARA chainPara{};
  chainPara.cbSize = sizeof chainPara;
  chainPara.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
  chainPara.RequestedUsage.Usage.cUsageIdentifier = 1;
  chainPara.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  const CERT_CHAIN_CONTEXT* built = nullptr;
  if (!CertGetCertificateChain(nullptr, certificate.get(), nullptr, certificate->hCertStore, &chainPara, 0, nullptr,
                               &built)) {
    throw TlsError(Cause::kRejected);
  }
  const std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainDeleter> chain(built);
  // The chain's own verdict first: the SSL policy of some systems (Wine's among them)
  // passes a chain that stops short of any root.
  const DWORD trust = chain->TrustStatus.dwErrorStatus;
  if (trust & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN)) throw TlsError(Cause::kUntrustedIssuer);
  if (trust & CERT_TRUST_IS_NOT_TIME_VALID) throw TlsError(Cause::kExpired);
  if (trust & (CERT_TRUST_IS_NOT_SIGNATURE_VALID | CERT_TRUST_IS_REVOKED | CERT_TRUST_IS_NOT_VALID_FOR_USAGE |
               CERT_TRUST_IS_CYCLIC | CERT_TRUST_INVALID_EXTENSION | CERT_TRUST_INVALID_BASIC_CONSTRAINTS)) {
    throw TlsError(Cause::kRejected);
  }

  std::wstring serverName = host;
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.pwszServerName = serverName.data();
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policy, &status)) {
    throw TlsError(Cause::kRejected);
  }
  if (status.dwError != 0) throw TlsError(CauseOfPolicyError(status.dwError));
}

bool StartsLikeHttp(const std::vector<char>& bytes) {
  constexpr std::string_view kReply = "HTTP/";
  return bytes.size() >= kReply.size() && std::string_view(bytes.data(), kReply.size()) == kReply;
}

}  // namespace

struct TlsSession::State {
  explicit State(Stream& t) : transport(t) {}
  ~State() {
    if (haveContext) DeleteSecurityContext(&context);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // Reads more of the server's bytes; false when it has closed.
  bool ReadMore(Deadline deadline) {
    char piece[kReadPiece];
    const std::size_t got = transport.Receive(piece, sizeof piece, deadline);
    incoming.insert(incoming.end(), piece, piece + got);
    return got != 0;
  }

  // Keeps the bytes Schannel left unprocessed at the end of the input, if any.
  void KeepExtra(const SecBuffer& extra) {
    if (extra.BufferType == SECBUFFER_EXTRA && extra.cbBuffer > 0 && extra.cbBuffer <= incoming.size()) {
      incoming.erase(incoming.begin(), incoming.end() - extra.cbBuffer);
    } else {
      incoming.clear();
    }
  }

  // The handshake loop, from the first greeting or, after a renegotiation signal,
  // from the bytes already received. Ends with SEC_E_OK or throws.
  void Handshake(const std::wstring& host, Deadline deadline, bool fresh) {
    SECURITY_STATUS status = SEC_I_CONTINUE_NEEDED;
    bool read = incoming.empty();
    bool anyReceived = !fresh;
    int credentialRetries = 0;
    if (fresh) {
      OutputToken out;
      DWORD attributes = 0;
      status =
          InitializeSecurityContextW(credentials.get(), nullptr, const_cast<wchar_t*>(host.c_str()), kContextRequest, 0,
                                     0, nullptr, 0, &context, out.description(), &attributes, nullptr);
      if (status != SEC_I_CONTINUE_NEEDED) throw TlsError(Cause::kSystem);
      haveContext = true;
      transport.SendAll(out.bytes(), deadline);
      read = true;
    }
    for (;;) {
      if (read) {
        if (!ReadMore(deadline)) throw TlsError(Cause::kClosed);
        if (!anyReceived && StartsLikeHttp(incoming)) throw TlsError(Cause::kPlainHttp);
        if (!anyReceived && incoming.size() < 5) continue;  // not yet enough to tell
        anyReceived = true;
      }
      SecBuffer in[2] = {{static_cast<unsigned long>(incoming.size()), SECBUFFER_TOKEN, incoming.data()},
                         {0, SECBUFFER_EMPTY, nullptr}};
      SecBufferDesc inDescription{SECBUFFER_VERSION, 2, in};
      OutputToken out;
      DWORD attributes = 0;
      status =
          InitializeSecurityContextW(credentials.get(), &context, const_cast<wchar_t*>(host.c_str()), kContextRequest,
                                     0, 0, &inDescription, 0, nullptr, out.description(), &attributes, nullptr);
      if (status == SEC_E_INCOMPLETE_MESSAGE) {
        read = true;
        continue;
      }
      if (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED) {
        if (!out.bytes().empty()) transport.SendAll(out.bytes(), deadline);
        KeepExtra(in[1]);
        if (status == SEC_E_OK) return;
        read = incoming.empty();
        continue;
      }
      if (status == SEC_I_INCOMPLETE_CREDENTIALS && ++credentialRetries <= kMaxCredentialRetries) {
        read = false;  // go on without a client certificate
        continue;
      }
      throw TlsError(Cause::kHandshake);
    }
  }

  Stream& transport;
  Credentials credentials;
  CtxtHandle context{};
  bool haveContext = false;
  SecPkgContext_StreamSizes sizes{};
  std::wstring host;
  std::vector<char> incoming;  // received, not yet decrypted
  std::string plain;           // decrypted, not yet handed out
  std::size_t plainTaken = 0;
  bool closed = false;
};

TlsSession::TlsSession(Stream& transport, const std::string& host, Deadline deadline)
    : state_(std::make_unique<State>(transport)) {
  state_->host = Widen(host);
  try {
    state_->Handshake(state_->host, deadline, true);
  } catch (const SocketTimeout&) {
    throw SocketTimeout(SocketTimeout::Phase::kConnect);  // the connect timeout covers the handshake
  }
  // The floor again, on what was agreed: not every Schannel honours the disabled
  // protocols of the credentials (Wine 8 agrees to TLS 1.1).
  SecPkgContext_ConnectionInfo connection{};
  if (QueryContextAttributesW(&state_->context, SECPKG_ATTR_CONNECTION_INFO, &connection) != SEC_E_OK ||
      connection.dwProtocol == 0 ||
      (connection.dwProtocol & (SP_PROT_SSL2 | SP_PROT_SSL3 | SP_PROT_TLS1_0 | SP_PROT_TLS1_1)) != 0) {
    throw TlsError(Cause::kHandshake);
  }
  VerifyServer(state_->context, state_->host);
  if (QueryContextAttributesW(&state_->context, SECPKG_ATTR_STREAM_SIZES, &state_->sizes) != SEC_E_OK) {
    throw TlsError(Cause::kSystem);
  }
}

TlsSession::~TlsSession() = default;

void TlsSession::SendAll(std::string_view bytes, Deadline deadline) {
  State& s = *state_;
  std::vector<char> record;
  while (!bytes.empty()) {
    const std::size_t piece = std::min<std::size_t>(bytes.size(), s.sizes.cbMaximumMessage);
    record.assign(s.sizes.cbHeader + piece + s.sizes.cbTrailer, '\0');
    std::memcpy(record.data() + s.sizes.cbHeader, bytes.data(), piece);
    SecBuffer buffers[4] = {{s.sizes.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
                            {static_cast<unsigned long>(piece), SECBUFFER_DATA, record.data() + s.sizes.cbHeader},
                            {s.sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + s.sizes.cbHeader + piece},
                            {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc description{SECBUFFER_VERSION, 4, buffers};
    if (EncryptMessage(&s.context, 0, &description, 0) != SEC_E_OK) throw TlsError(Cause::kSystem);
    s.transport.SendAll(
        std::string_view(record.data(), buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer), deadline);
    bytes.remove_prefix(piece);
  }
}

std::size_t TlsSession::Receive(char* buffer, std::size_t size, Deadline deadline) {
  State& s = *state_;
  // Checked before every read, as on a plain connection.
  if (Now() >= deadline) throw SocketTimeout(SocketTimeout::Phase::kTransfer);
  for (;;) {
    if (s.plainTaken < s.plain.size()) {
      const std::size_t n = std::min(size, s.plain.size() - s.plainTaken);
      std::memcpy(buffer, s.plain.data() + s.plainTaken, n);
      s.plainTaken += n;
      return n;
    }
    if (s.closed) return 0;
    if (s.incoming.empty() && !s.ReadMore(deadline)) return 0;  // closed without a closing alert
    SecBuffer buffers[4] = {{static_cast<unsigned long>(s.incoming.size()), SECBUFFER_DATA, s.incoming.data()},
                            {0, SECBUFFER_EMPTY, nullptr},
                            {0, SECBUFFER_EMPTY, nullptr},
                            {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc description{SECBUFFER_VERSION, 4, buffers};
    const SECURITY_STATUS status = DecryptMessage(&s.context, &description, 0, nullptr);
    if (status == SEC_E_INCOMPLETE_MESSAGE) {
      if (!s.ReadMore(deadline)) return 0;
      continue;
    }
    if (status == SEC_I_CONTEXT_EXPIRED) {  // the server's closing alert
      s.closed = true;
      continue;
    }
    if (status != SEC_E_OK && status != SEC_I_RENEGOTIATE) throw TlsError(Cause::kBroken);
    s.plain.clear();
    s.plainTaken = 0;
    const SecBuffer* extra = nullptr;
    for (const SecBuffer& b : buffers) {
      if (b.BufferType == SECBUFFER_DATA) s.plain.append(static_cast<const char*>(b.pvBuffer), b.cbBuffer);
      if (b.BufferType == SECBUFFER_EXTRA) extra = &b;
    }
    s.KeepExtra(extra != nullptr ? *extra : SecBuffer{0, SECBUFFER_EMPTY, nullptr});
    // TLS 1.3 sends handshake messages (session tickets, key updates) after the
    // handshake; Schannel hands them back to the context.
    if (status == SEC_I_RENEGOTIATE) s.Handshake(s.host, deadline, false);
  }
}

}  // namespace platform
