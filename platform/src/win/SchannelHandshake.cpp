// The handshake of a Schannel session: the credentials, the greeting, the loop that
// feeds the server's messages to InitializeSecurityContext, the checks on what was
// agreed, and the closing alert.
#include <chrono>

#include "TlsPolicy.h"
#include "platform/Clock.h"
#include "platform/Socket.h"
#include "platform/Tls.h"
#include "win/SchannelSession.h"
#include "win/TlsFailure.h"

namespace platform::schannel {
namespace {

using Cause = TlsError::Cause;

constexpr unsigned long kContextRequest = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                          ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM | ISC_REQ_MANUAL_CRED_VALIDATION;
// A server that keeps asking for a client certificate we do not have cannot loop us forever.
constexpr int kMaxCredentialRetries = 4;

bool StartsLikeHttp(const std::string& bytes) { return bytes.starts_with("HTTP/"); }

}  // namespace

SchannelSession::Credentials::Credentials(SspiCalls& sspi) : sspi_(sspi) {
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
  if (sspi_.AcquireCredentials(&modern, &handle_) == SEC_E_OK) return;
  SCHANNEL_CRED legacy{};
  legacy.dwVersion = SCHANNEL_CRED_VERSION;
  legacy.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
  legacy.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO;
  if (sspi_.AcquireCredentials(&legacy, &handle_) != SEC_E_OK) Fail(Cause::kSystem);
}

SchannelSession::Credentials::~Credentials() { sspi_.FreeCredentials(&handle_); }

SchannelSession::OutputToken::OutputToken(SspiCalls& sspi)
    : sspi_(sspi), buffer_{0, SECBUFFER_TOKEN, nullptr}, description_{SECBUFFER_VERSION, 1, &buffer_} {}

SchannelSession::OutputToken::~OutputToken() {
  if (buffer_.pvBuffer != nullptr) sspi_.FreeBuffer(buffer_.pvBuffer);
}

std::string_view SchannelSession::OutputToken::bytes() const {
  return buffer_.pvBuffer == nullptr ? std::string_view()
                                     : std::string_view(static_cast<const char*>(buffer_.pvBuffer), buffer_.cbBuffer);
}

SchannelSession::SchannelSession(SspiCalls& sspi, Stream& transport, const std::string& host, Deadline deadline)
    : sspi_(sspi),
      transport_(transport),
      host_(host),
      // No server name for an address (RFC 6066); the certificate's names are checked here anyway.
      targetName_(tls_policy::IsIpAddress(host) ? std::wstring() : std::wstring(host.begin(), host.end())),
      credentials_(sspi),
      context_(sspi) {
  lastDeadline_ = deadline;
  try {
    Start(deadline);
    Negotiate(deadline, false);
  } catch (const SocketTimeout&) {
    throw SocketTimeout(SocketTimeout::Phase::kConnect);  // the connect timeout covers the handshake
  }
  CheckAgreed();
  sound_ = true;
}

SchannelSession::~SchannelSession() {
  if (sound_) {
    try {
      SendClosingAlert();
    } catch (...) {  // the reply is in; a peer that is gone changes nothing
    }
  }
}

// The client's greeting: the first call makes the context.
void SchannelSession::Start(Deadline deadline) {
  OutputToken out(sspi_);
  unsigned long attributes = 0;
  const SECURITY_STATUS status =
      sspi_.Initialize(credentials_.get(), nullptr, targetName_.empty() ? nullptr : targetName_.c_str(),
                       kContextRequest, nullptr, &context_.handle, out.description(), &attributes);
  if (status != SEC_I_CONTINUE_NEEDED) Fail(Cause::kSystem);
  context_.made = true;
  transport_.SendAll(out.bytes(), deadline);
}

// Feeds the server's handshake messages to the context until it is complete. After
// the greeting it waits for the server's answer; after a post-handshake signal
// (`established`) it starts at once with what is buffered, even nothing, as
// DecryptMessage's SEC_I_RENEGOTIATE asks.
void SchannelSession::Negotiate(Deadline deadline, bool established) {
  bool read = !established;
  bool greeted = established;  // the server has sent enough to tell TLS from plain HTTP
  int credentialRetries = 0;
  for (;;) {
    if (read) {
      // A close here is a cut stream once the session is established.
      if (!ReadMore(deadline)) Fail(established ? Cause::kTruncated : Cause::kClosed);
      if (!greeted && StartsLikeHttp(incoming_)) Fail(Cause::kPlainHttp);
      if (!greeted && incoming_.size() < 5) continue;  // not yet enough to tell
      greeted = true;
    }
    SecBuffer in[2] = {
        {static_cast<unsigned long>(incoming_.size()), SECBUFFER_TOKEN, incoming_.empty() ? nullptr : incoming_.data()},
        {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc inDescription{SECBUFFER_VERSION, 2, in};
    OutputToken out(sspi_);
    unsigned long attributes = 0;
    const SECURITY_STATUS status =
        sspi_.Initialize(credentials_.get(), &context_.handle, targetName_.empty() ? nullptr : targetName_.c_str(),
                         kContextRequest, &inDescription, &context_.handle, out.description(), &attributes);
    if (status == SEC_E_INCOMPLETE_MESSAGE) {
      read = true;
      continue;
    }
    if (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED) {
      if (!out.bytes().empty()) transport_.SendAll(out.bytes(), deadline);
      KeepExtra(&in[1]);
      if (status == SEC_E_OK) return;
      read = incoming_.empty();
      continue;
    }
    if (status == SEC_I_INCOMPLETE_CREDENTIALS && ++credentialRetries <= kMaxCredentialRetries) {
      read = false;  // go on without a client certificate
      continue;
    }
    Fail(Cause::kHandshake);
  }
}

// After every handshake, the first and any later one: the protocol floor on what was
// agreed (not every Schannel honours the disabled protocols of the credentials: Wine 8
// agrees to TLS 1.1), the server's certificate, and the record sizes.
void SchannelSession::CheckAgreed() {
  SecPkgContext_ConnectionInfo connection{};
  if (sspi_.Query(&context_.handle, SECPKG_ATTR_CONNECTION_INFO, &connection) != SEC_E_OK ||
      connection.dwProtocol == 0 ||
      (connection.dwProtocol & (SP_PROT_SSL2 | SP_PROT_SSL3 | SP_PROT_TLS1_0 | SP_PROT_TLS1_1)) != 0) {
    Fail(Cause::kHandshake);
  }
  sspi_.VerifyServer(&context_.handle, host_);
  if (sspi_.Query(&context_.handle, SECPKG_ATTR_STREAM_SIZES, &sizes_) != SEC_E_OK) Fail(Cause::kSystem);
}

// The closing alert: the context makes it once told to shut down.
void SchannelSession::SendClosingAlert() {
  if (Now() >= lastDeadline_) return;
  unsigned long shutdown = SCHANNEL_SHUTDOWN;
  SecBuffer control{sizeof shutdown, SECBUFFER_TOKEN, &shutdown};
  SecBufferDesc controlDescription{SECBUFFER_VERSION, 1, &control};
  if (sspi_.ApplyControl(&context_.handle, &controlDescription) != SEC_E_OK) return;
  OutputToken out(sspi_);
  unsigned long attributes = 0;
  const SECURITY_STATUS status =
      sspi_.Initialize(credentials_.get(), &context_.handle, targetName_.empty() ? nullptr : targetName_.c_str(),
                       kContextRequest, nullptr, &context_.handle, out.description(), &attributes);
  if ((status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED) && !out.bytes().empty()) {
    transport_.SendAll(out.bytes(), lastDeadline_);
  }
}

}  // namespace platform::schannel
