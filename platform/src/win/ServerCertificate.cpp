#include "win/ServerCertificate.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "TlsPolicy.h"
#include "platform/Tls.h"
#include "win/TlsFailure.h"

namespace platform::schannel {
namespace {

using Cause = TlsError::Cause;

constexpr DWORD kMaxCommonName = 255;  // a host name's longest

struct ChainFreer {
  void operator()(const CERT_CHAIN_CONTEXT* chain) const { CertFreeCertificateChain(chain); }
};
struct LocalFreer {
  void operator()(void* memory) const { LocalFree(memory); }
};

// Deny by default: every error bit of the chain fails it. Only a validity period
// that does not nest in its issuer's passes (CryptoAPI notes it, no client refuses it).
Cause CauseOfTrustStatus(DWORD status) {
  if (status & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN)) return Cause::kUntrustedIssuer;
  if (status & CERT_TRUST_IS_NOT_TIME_VALID) return Cause::kExpired;
  return Cause::kRejected;  // signature, usage, basic or name constraints, extensions, revocation...
}

std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFreer> ChainOf(const CERT_CONTEXT& leaf) {
  char serverAuthentication[] = szOID_PKIX_KP_SERVER_AUTH;
  char* usages[] = {serverAuthentication};
  CERT_CHAIN_PARA chainPara{};
  chainPara.cbSize = sizeof chainPara;
  chainPara.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
  chainPara.RequestedUsage.Usage.cUsageIdentifier = 1;
  chainPara.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  const CERT_CHAIN_CONTEXT* built = nullptr;
  if (!CertGetCertificateChain(nullptr, &leaf, nullptr, leaf.hCertStore, &chainPara, 0, nullptr, &built)) {
    Fail(Cause::kRejected);
  }
  return std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFreer>(built);
}

std::string Narrow(std::wstring_view text) {
  std::string narrow(text.size(), '\x7f');  // a name with anything but ASCII matches no host we could have asked for
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] < 0x80) narrow[i] = static_cast<char>(text[i]);
  }
  return narrow;
}

tls_policy::CertificateNames NamesOf(const CERT_CONTEXT& leaf) {
  tls_policy::CertificateNames names;
  const CERT_INFO& info = *leaf.pCertInfo;
  if (const CERT_EXTENSION* extension = CertFindExtension(szOID_SUBJECT_ALT_NAME2, info.cExtension, info.rgExtension)) {
    CERT_ALT_NAME_INFO* decoded = nullptr;
    DWORD size = 0;
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData, extension->Value.cbData,
                             CRYPT_DECODE_ALLOC_FLAG, nullptr, &decoded, &size)) {
      Fail(Cause::kRejected);
    }
    const std::unique_ptr<void, LocalFreer> owned(decoded);
    for (DWORD i = 0; i < decoded->cAltEntry; ++i) {
      const CERT_ALT_NAME_ENTRY& entry = decoded->rgAltEntry[i];
      if (entry.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME) {
        names.dnsNames.push_back(Narrow(entry.pwszDNSName));
      } else if (entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS) {
        names.ipAddresses.push_back(
            std::string(reinterpret_cast<const char*>(entry.IPAddress.pbData), entry.IPAddress.cbData));
      }
    }
  }
  char oid[] = szOID_COMMON_NAME;
  wchar_t commonName[kMaxCommonName + 1];
  const DWORD length = CertGetNameStringW(&leaf, CERT_NAME_ATTR_TYPE, 0, oid, commonName, kMaxCommonName + 1);
  // The count includes the terminating zero; a longer name (cut here) is no host's.
  if (length > 1 && length <= kMaxCommonName) names.commonName = Narrow(std::wstring_view(commonName, length - 1));
  return names;
}

// The size of an EC key from its point: 04 X Y uncompressed, 02 or 03 X compressed.
DWORD EcPointBits(const CRYPT_BIT_BLOB& point) {
  if (point.cbData < 2 || point.pbData == nullptr) return 0;
  if (point.pbData[0] == 0x04) return (point.cbData - 1) / 2 * 8;
  if (point.pbData[0] == 0x02 || point.pbData[0] == 0x03) return (point.cbData - 1) * 8;
  return 0;
}

void CheckKey(const CERT_CONTEXT& leaf) {
  const CERT_PUBLIC_KEY_INFO& key = leaf.pCertInfo->SubjectPublicKeyInfo;
  const std::string_view algorithm = key.Algorithm.pszObjId != nullptr ? key.Algorithm.pszObjId : "";
  const tls_policy::KeyType type = algorithm == szOID_RSA_RSA          ? tls_policy::KeyType::kRsa
                                   : algorithm == szOID_ECC_PUBLIC_KEY ? tls_policy::KeyType::kEc
                                                                       : tls_policy::KeyType::kOther;
  DWORD bits = CertGetPublicKeyLength(X509_ASN_ENCODING, const_cast<CERT_PUBLIC_KEY_INFO*>(&key));
  if (type == tls_policy::KeyType::kEc && bits == 0) bits = EcPointBits(key.PublicKey);  // Wine 8 gives 0 for EC
  if (!tls_policy::KeyAcceptable(type, static_cast<int>(bits))) Fail(Cause::kRejected);
}

}  // namespace

void VerifyServerCertificate(const CERT_CONTEXT& leaf, const std::string& host) {
  const auto chain = ChainOf(leaf);
  const DWORD trust = chain->TrustStatus.dwErrorStatus & ~static_cast<DWORD>(CERT_TRUST_IS_NOT_TIME_NESTED);
  if (trust != 0) Fail(CauseOfTrustStatus(trust));
  if (!tls_policy::NamesMatchHost(NamesOf(leaf), host)) Fail(Cause::kWrongName);
  CheckKey(leaf);
}

}  // namespace platform::schannel
