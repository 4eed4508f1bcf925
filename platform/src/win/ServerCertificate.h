#pragma once
// The verdict on the server's certificate, through CryptoAPI: the chain to a root the
// system trusts, the names the leaf gives and the host against the chain's name
// constraints, and every key of the chain, by the rules both backends share (TlsPolicy.h).
#include <windows.h>
// windows.h first.
#include <wincrypt.h>

#include <string>

namespace platform::schannel {

// The error bits of the chain, of each simple chain and of each element together
// (Wine may set an element's bit and leave the summary at 0), less the one bit no
// client refuses: a validity period that does not nest in its issuer's.
DWORD CombinedTrustStatus(const CERT_CHAIN_CONTEXT& chain);

// Throws TlsError with the first fault found. Revocation is not checked: the lists
// may be out of reach.
void VerifyServerCertificate(const CERT_CONTEXT& leaf, const std::string& host);

}  // namespace platform::schannel
