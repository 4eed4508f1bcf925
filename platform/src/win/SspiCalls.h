#pragma once
// The SSPI calls the Schannel session makes, behind one small interface: the system's
// own (SystemSspi) in the library, a scripted one in tests, so that the handshake and
// record loops run against results exactly as Windows documents them.
#define SECURITY_WIN32
#define SCHANNEL_USE_BLACKLISTS  // declares SCH_CREDENTIALS, which needs UNICODE_STRING
#include <windows.h>
// windows.h first.
#include <subauth.h>
// subauth.h before schannel.h.
#include <schannel.h>
#include <security.h>

#include <string>

namespace platform::schannel {

class SspiCalls {
 public:
  // AcquireCredentialsHandle for Schannel, outbound, with `authData` (SCH_CREDENTIALS or SCHANNEL_CRED).
  virtual SECURITY_STATUS AcquireCredentials(void* authData, CredHandle* credentials) = 0;
  // InitializeSecurityContext; `context` is null on the first call of a session.
  virtual SECURITY_STATUS Initialize(CredHandle* credentials, CtxtHandle* context, const wchar_t* targetName,
                                     unsigned long request, SecBufferDesc* input, CtxtHandle* newContext,
                                     SecBufferDesc* output, unsigned long* attributes) = 0;
  virtual SECURITY_STATUS Decrypt(CtxtHandle* context, SecBufferDesc* message) = 0;
  virtual SECURITY_STATUS Encrypt(CtxtHandle* context, SecBufferDesc* message) = 0;
  virtual SECURITY_STATUS Query(CtxtHandle* context, unsigned long attribute, void* buffer) = 0;
  virtual SECURITY_STATUS ApplyControl(CtxtHandle* context, SecBufferDesc* input) = 0;
  virtual void FreeBuffer(void* buffer) = 0;
  virtual void DeleteContext(CtxtHandle* context) = 0;
  virtual void FreeCredentials(CredHandle* credentials) = 0;
  // The certificate the server presented on this context, its chain to a trusted
  // root, its names against `host` and its key (ServerCertificate.h). Throws TlsError.
  virtual void VerifyServer(CtxtHandle* context, const std::string& host) = 0;

 protected:
  ~SspiCalls() = default;  // never deleted through the seam: the system's lives as long as the process
};

// The system's Schannel and CryptoAPI; stateless, shared by every session.
SspiCalls& SystemSspi();

}  // namespace platform::schannel
