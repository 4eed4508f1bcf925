#pragma once
// A scripted Schannel behind the session's seam (platform/src/win/SspiCalls.h): it
// reads the server's bytes as small records and answers each SSPI call with the
// status and buffers Windows documents for it, so that the handshake and record
// loops run without a real TLS peer.
//
// A record on the wire: one type byte, two length bytes (big-endian), the payload.
// From the server:
//   'S'  a handshake message that needs more          InitializeSecurityContext: SEC_I_CONTINUE_NEEDED
//   'H'  the server's last handshake message, payload "<protocol> <certificate>" ("1.2 good"):
//        SEC_E_OK and the client's finished message
//   'A'  application data                              DecryptMessage: SEC_E_OK, the payload as SECBUFFER_DATA
//   'T'  a TLS 1.3 session ticket, 'K' a key update asking for ours: DecryptMessage gives
//        SEC_I_RENEGOTIATE with the record in SECBUFFER_EXTRA; InitializeSecurityContext takes it (SEC_E_OK,
//        for 'K' with the client's own key update to send)
//   'R'  a TLS 1.2 renegotiation request: DecryptMessage gives SEC_I_RENEGOTIATE and keeps nothing;
//        InitializeSecurityContext answers with a new greeting, and the server's next 'H' ends it
//   0x15 the closing alert: SEC_I_CONTEXT_EXPIRED (as Wine 8 does: SEC_E_OK and no data, when wineClose)
// Anything else fails: SEC_E_ILLEGAL_MESSAGE in a handshake, SEC_E_DECRYPT_FAILURE after it. A record
// not yet complete gives SEC_E_INCOMPLETE_MESSAGE, with SECBUFFER_MISSING.
// From the client: 'c' greetings, 'f' its finished message, 'a' data records (a 3-byte
// header and the 2-byte trailer "mc"), 'k' its key update, 0x15 its closing alert.
#include <string>
#include <string_view>
#include <vector>

#include "win/SspiCalls.h"

namespace scripted_sspi {

std::string Record(char type, std::string_view payload);
inline constexpr char kAlert = 0x15;

class ScriptedSspi final : public platform::schannel::SspiCalls {
 public:
  // What the test sets.
  unsigned long maxMessage = 16;  // small, so that a request takes several records
  bool failEncrypt = false;
  bool wineClose = false;

  // What the test reads.
  std::vector<std::wstring> targetNames;  // per greeting; L"-" when none was given
  std::vector<std::string> verified;      // the certificate checked after each handshake
  int buffersOutstanding = 0;
  int contextsDeleted = 0;
  int credentialsFreed = 0;

  SECURITY_STATUS AcquireCredentials(void* authData, CredHandle* credentials) override;
  SECURITY_STATUS Initialize(CredHandle* credentials, CtxtHandle* context, const wchar_t* targetName,
                             unsigned long request, SecBufferDesc* input, CtxtHandle* newContext, SecBufferDesc* output,
                             unsigned long* attributes) override;
  SECURITY_STATUS Decrypt(CtxtHandle* context, SecBufferDesc* message) override;
  SECURITY_STATUS Encrypt(CtxtHandle* context, SecBufferDesc* message) override;
  SECURITY_STATUS Query(CtxtHandle* context, unsigned long attribute, void* buffer) override;
  SECURITY_STATUS ApplyControl(CtxtHandle* context, SecBufferDesc* input) override;
  void FreeBuffer(void* buffer) override;
  void DeleteContext(CtxtHandle* context) override;
  void FreeCredentials(CredHandle* credentials) override;
  void VerifyServer(CtxtHandle* context, const std::string& host) override;

 private:
  enum class State { kHandshake, kEstablished, kRenegotiationAsked, kShutdown };
  void Give(SecBufferDesc* output, const std::string& bytes);

  State state_ = State::kHandshake;
  unsigned long protocol_ = 0;
  std::string certificate_;
};

}  // namespace scripted_sspi
