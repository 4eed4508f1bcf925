#pragma once
// The verdict on the server's certificate, through CryptoAPI: the chain to a root the
// system trusts, the names the leaf gives against the host, and its key, by the rules
// both backends share (TlsPolicy.h).
#include <windows.h>
// windows.h first.
#include <wincrypt.h>

#include <string>

namespace platform::schannel {

// Throws TlsError with the first fault found. Revocation is not checked: the lists
// may be out of reach.
void VerifyServerCertificate(const CERT_CONTEXT& leaf, const std::string& host);

}  // namespace platform::schannel
