// The seam's system side: each call goes straight to secur32 (and to crypt32 for the
// server's certificate).
#include <memory>

#include "platform/Tls.h"
#include "win/ServerCertificate.h"
#include "win/SspiCalls.h"
#include "win/TlsFailure.h"

namespace platform::schannel {
namespace {

// Gives back the reference that QueryContextAttributesW hands to its caller with the remote
// certificate.
struct CertificateFreer {
  void operator()(const CERT_CONTEXT* certificate) const { CertFreeCertificateContext(certificate); }
};

// Holds no fields, so sessions can share the one instance; whatever state a call needs arrives
// through its handles and buffers. The status codes go back untranslated, and VerifyServer alone
// turns a failure into an exception.
class SystemCalls final : public SspiCalls {
 public:
  SECURITY_STATUS AcquireCredentials(void* authData, CredHandle* credentials) override {
    TimeStamp expiry;
    // The package name is a constant, but the function takes a non-const pointer, hence the cast.
    // The expiry it fills in is dropped.
    return AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND, nullptr,
                                     authData, nullptr, nullptr, credentials, &expiry);
  }
  SECURITY_STATUS Initialize(CredHandle* credentials, CtxtHandle* context, const wchar_t* targetName,
                             unsigned long request, SecBufferDesc* input, CtxtHandle* newContext, SecBufferDesc* output,
                             unsigned long* attributes) override {
    // The zeros are the two reserved arguments and the data representation, which Schannel does
    // not use; the last null declines the context's expiry.
    return InitializeSecurityContextW(credentials, context, const_cast<wchar_t*>(targetName), request, 0, 0, input, 0,
                                      newContext, output, attributes, nullptr);
  }
  SECURITY_STATUS Decrypt(CtxtHandle* context, SecBufferDesc* message) override {
    return DecryptMessage(context, message, 0, nullptr);
  }
  SECURITY_STATUS Encrypt(CtxtHandle* context, SecBufferDesc* message) override {
    return EncryptMessage(context, 0, message, 0);
  }
  SECURITY_STATUS Query(CtxtHandle* context, unsigned long attribute, void* buffer) override {
    return QueryContextAttributesW(context, attribute, buffer);
  }
  SECURITY_STATUS ApplyControl(CtxtHandle* context, SecBufferDesc* input) override {
    return ApplyControlToken(context, input);
  }
  void FreeBuffer(void* buffer) override { FreeContextBuffer(buffer); }
  void DeleteContext(CtxtHandle* context) override { DeleteSecurityContext(context); }
  void FreeCredentials(CredHandle* credentials) override { FreeCredentialsHandle(credentials); }
  void VerifyServer(CtxtHandle* context, const std::string& host) override {
    const CERT_CONTEXT* received = nullptr;
    // A successful status with no certificate counts as a failure too, since the pointer is
    // dereferenced below.
    if (QueryContextAttributesW(context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &received) != SEC_E_OK ||
        received == nullptr) {
      Fail(TlsError::Cause::kHandshake);
    }
    // Owned before the check starts, so the certificate is freed even when VerifyServerCertificate
    // throws.
    const std::unique_ptr<const CERT_CONTEXT, CertificateFreer> certificate(received);
    VerifyServerCertificate(*certificate, host);
  }
};

// Stateless and trivially destroyed: made at compile time, nothing to run at load or unload.
constinit SystemCalls systemCalls;

}  // namespace

SspiCalls& SystemSspi() { return systemCalls; }

}  // namespace platform::schannel
