/*
 * Decides whether a server's certificate may be accepted for a host, and reports a refusal through
 * Fail with its cause. CryptoAPI builds the chain, and its trust bits are merged and judged first.
 * The names of the leaf and the name constraints of the chain are then copied into plain
 * tls_policy structures, where the verdict on the host is made. Last comes the key of each
 * certificate in the chain. The code counts on Fail not returning: after a failed call, the
 * results are used without a further check.
 */
#include "win/ServerCertificate.h"

#include <cstddef>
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
// CRYPT_DECODE_ALLOC_FLAG without a custom allocator takes the decoded block from LocalAlloc, so
// LocalFree must release it.
struct LocalFreer {
  void operator()(void* memory) const { LocalFree(memory); }
};

// Deny by default: every error bit of the chain fails it (CombinedTrustStatus).
Cause CauseOfTrustStatus(DWORD status) {
  // The order sets which cause is reported when several bits are set: a chain both untrusted and
  // expired gives kUntrustedIssuer.
  if (status & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN)) return Cause::kUntrustedIssuer;
  if (status & CERT_TRUST_IS_NOT_TIME_VALID) return Cause::kExpired;
  return Cause::kRejected;  // signature, usage, basic or name constraints, extensions, revocation...
}

std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFreer> ChainOf(const CERT_CONTEXT& leaf) {
  char serverAuthentication[] = szOID_PKIX_KP_SERVER_AUTH;
  char* usages[] = {serverAuthentication};
  CERT_CHAIN_PARA chainPara{};
  chainPara.cbSize = sizeof chainPara;
  // With a single usage listed, the chain has to be good for server authentication; otherwise the
  // engine sets an error bit in the trust status.
  chainPara.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
  chainPara.RequestedUsage.Usage.cUsageIdentifier = 1;
  chainPara.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  const CERT_CHAIN_CONTEXT* built = nullptr;
  // Success here means only that a chain was built, not that it is trusted; CombinedTrustStatus
  // reads that afterwards. The leaf's own store is passed so that the engine can find
  // intermediates in it.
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

// Gathers the alternative names and the common name side by side and leaves their weighing to
// JudgeNames. A missing extension leaves both lists empty, while one that does not decode fails
// the certificate instead of passing for a missing one.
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
    // The entries point into this one block, so the names are copied out before it is freed on
    // return.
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
  // A common name of 11 characters gives 12 here, and a certificate without one gives 1.
  const DWORD length = CertGetNameStringW(&leaf, CERT_NAME_ATTR_TYPE, 0, oid, commonName, kMaxCommonName + 1);
  // The count includes the terminating zero; a longer name (cut here) is no host's.
  if (length > 1 && length <= kMaxCommonName) names.commonName = Narrow(std::wstring_view(commonName, length - 1));
  return names;
}

// The size of an EC key from its point: 04 X Y uncompressed, 02 or 03 X compressed.
DWORD EcPointBits(const CRYPT_BIT_BLOB& point) {
  if (point.cbData < 2 || point.pbData == nullptr) return 0;
  // A P-256 point has 65 bytes uncompressed, (65 - 1) / 2 * 8 = 256, or 33 compressed, (33 - 1) *
  // 8 = 256. Sizes come out in whole bytes, so P-521 with its 133 bytes gives 528.
  if (point.pbData[0] == 0x04) return (point.cbData - 1) / 2 * 8;
  if (point.pbData[0] == 0x02 || point.pbData[0] == 0x03) return (point.cbData - 1) * 8;
  return 0;
}

// The modulus size of an RSA key (plain or PSS) from its RSAPublicKey, 0 when it does not decode.
DWORD RsaModulusBits(const CRYPT_BIT_BLOB& key) {
  void* decoded = nullptr;
  DWORD size = 0;
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING, RSA_CSP_PUBLICKEYBLOB, key.pbData, key.cbData, CRYPT_DECODE_ALLOC_FLAG,
                           nullptr, &decoded, &size)) {
    return 0;
  }
  const std::unique_ptr<void, LocalFreer> owned(decoded);
  // The decoded blob is a BLOBHEADER, an RSAPUBKEY and then the modulus; both headers must fit
  // before the second is copied out.
  if (size < sizeof(BLOBHEADER) + sizeof(RSAPUBKEY)) return 0;
  RSAPUBKEY header;
  std::memcpy(&header, static_cast<const BYTE*>(decoded) + sizeof(BLOBHEADER), sizeof header);
  return header.bitlen;
}

// Compares the text of the object identifiers, not pointers. The curve plays no part, and an
// algorithm not listed becomes kOther, to be judged by KeyAcceptable.
tls_policy::KeyType KeyTypeOf(std::string_view algorithm) {
  if (algorithm == szOID_RSA_RSA || algorithm == szOID_RSA_SSA_PSS) return tls_policy::KeyType::kRsa;
  if (algorithm == szOID_ECC_PUBLIC_KEY) return tls_policy::KeyType::kEc;
  if (algorithm == "1.3.101.112") return tls_policy::KeyType::kEd25519;
  if (algorithm == "1.3.101.113") return tls_policy::KeyType::kEd448;
  if (algorithm == szOID_X957_DSA || algorithm == szOID_OIWSEC_dsa) return tls_policy::KeyType::kDsa;
  return tls_policy::KeyType::kOther;
}

void CheckKey(const CERT_CONTEXT& certificate) {
  const CERT_PUBLIC_KEY_INFO& key = certificate.pCertInfo->SubjectPublicKeyInfo;
  const tls_policy::KeyType type = KeyTypeOf(key.Algorithm.pszObjId != nullptr ? key.Algorithm.pszObjId : "");
  // The cast is needed because the function takes a non-const pointer, though it only reads the
  // key.
  DWORD bits = CertGetPublicKeyLength(X509_ASN_ENCODING, const_cast<CERT_PUBLIC_KEY_INFO*>(&key));
  // Wine 8 gives 0 for EC, and may for RSA-PSS: the size is then read from the key itself.
  if (type == tls_policy::KeyType::kEc && bits == 0) bits = EcPointBits(key.PublicKey);
  if (type == tls_policy::KeyType::kRsa && bits == 0) bits = RsaModulusBits(key.PublicKey);
  if (!tls_policy::KeyAcceptable(type, static_cast<int>(bits))) Fail(Cause::kRejected);
}

// One list of subtrees into the policy's dNSName and iPAddress lists.
void ReadSubtrees(const CERT_GENERAL_SUBTREE* subtrees, DWORD count, std::vector<std::string>& dns,
                  std::vector<std::string>& ip, std::size_t& other) {
  for (DWORD i = 0; i < count; ++i) {
    const CERT_ALT_NAME_ENTRY& base = subtrees[i].Base;
    if (base.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME) {
      dns.push_back(Narrow(base.pwszDNSName != nullptr ? base.pwszDNSName : L""));
    } else if (base.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS) {
      ip.push_back(std::string(reinterpret_cast<const char*>(base.IPAddress.pbData), base.IPAddress.cbData));
    } else {
      // Other name forms, such as directory names, are only counted, so that the policy still
      // learns they were there.
      ++other;
    }
  }
}

// The name constraints of the chain the engine built, the leaf first.
tls_policy::ChainConstraints ConstraintsOf(const CERT_SIMPLE_CHAIN& chain) {
  tls_policy::ChainConstraints constraints;
  for (DWORD i = 0; i < chain.cElement; ++i) {
    const CERT_INFO& info = *chain.rgpElement[i]->pCertContext->pCertInfo;
    const CERT_EXTENSION* extension = CertFindExtension(szOID_NAME_CONSTRAINTS, info.cExtension, info.rgExtension);
    if (extension == nullptr) continue;
    // Element 0 is the leaf; for it the presence of the extension is noted and its content is not
    // decoded.
    if (i == 0) {
      constraints.leafHasConstraints = true;
      continue;
    }
    CERT_NAME_CONSTRAINTS_INFO* decoded = nullptr;
    DWORD size = 0;
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_NAME_CONSTRAINTS, extension->Value.pbData, extension->Value.cbData,
                             CRYPT_DECODE_ALLOC_FLAG, nullptr, &decoded, &size)) {
      // Recorded rather than failed here, so that JudgeNames gives the verdict on it.
      constraints.unreadable = true;
      continue;
    }
    const std::unique_ptr<void, LocalFreer> owned(decoded);
    // Each constraining authority gets its own entry; merging the lists would lose which authority
    // set which limit.
    tls_policy::NameConstraints& c = constraints.authorities.emplace_back();
    ReadSubtrees(decoded->rgPermittedSubtree, decoded->cPermittedSubtree, c.permittedDns, c.permittedIp,
                 c.otherSubtrees);
    ReadSubtrees(decoded->rgExcludedSubtree, decoded->cExcludedSubtree, c.excludedDns, c.excludedIp, c.otherSubtrees);
  }
  return constraints;
}

}  // namespace

// Ors the error bits of the whole context, each simple chain and each element, so an error noted
// at just one level still counts. The time nesting bit is dropped: it says only that a validity
// period is not inside its issuer's, while an expired certificate has a bit of its own.
DWORD CombinedTrustStatus(const CERT_CHAIN_CONTEXT& chain) {
  DWORD status = chain.TrustStatus.dwErrorStatus;
  for (DWORD c = 0; c < chain.cChain; ++c) {
    const CERT_SIMPLE_CHAIN& simple = *chain.rgpChain[c];
    status |= simple.TrustStatus.dwErrorStatus;
    for (DWORD e = 0; e < simple.cElement; ++e) status |= simple.rgpElement[e]->TrustStatus.dwErrorStatus;
  }
  return status & ~static_cast<DWORD>(CERT_TRUST_IS_NOT_TIME_NESTED);
}

void VerifyServerCertificate(const CERT_CONTEXT& leaf, const std::string& host) {
  const auto chain = ChainOf(leaf);
  if (const DWORD trust = CombinedTrustStatus(*chain)) Fail(CauseOfTrustStatus(trust));
  // Element 0 of the first chain must exist before the constraints and keys are read from it.
  if (chain->cChain == 0 || chain->rgpChain[0]->cElement == 0) Fail(Cause::kRejected);
  const CERT_SIMPLE_CHAIN& certificates = *chain->rgpChain[0];
  switch (tls_policy::JudgeNames(NamesOf(leaf), ConstraintsOf(certificates), host)) {
    case tls_policy::Verdict::kAccepted: break;
    // The refusing cases have no break, since Fail does not come back; if it did, control would
    // run on into the next case.
    case tls_policy::Verdict::kWrongName: Fail(Cause::kWrongName);
    case tls_policy::Verdict::kRejected: Fail(Cause::kRejected);
  }
  // The loop covers the leaf, the intermediates and the root if the chain has one; the first key
  // refused ends it.
  for (DWORD i = 0; i < certificates.cElement; ++i) CheckKey(*certificates.rgpElement[i]->pCertContext);
}

}  // namespace platform::schannel
