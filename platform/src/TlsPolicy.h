#pragma once
// What a server certificate must show to be accepted, the same on both systems: the
// backends read the chain their engine built (the leaf's names, every certificate's
// key and name constraints) and ask these rules.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::tls_policy {

// What a server certificate names, as both backends read it from the leaf.
struct CertificateNames {
  std::vector<std::string> dnsNames;     // subjectAltName dNSName entries, as written
  std::vector<std::string> ipAddresses;  // subjectAltName iPAddress entries, raw bytes (4 for IPv4, 16 for IPv6)
  std::string commonName;                // the subject's CN (empty when none)
};

// SERVIDOR's host written as a dotted IPv4 address: sent without SNI (RFC 6066) and
// matched only against iPAddress names.
bool IsIpAddress(std::string_view host);

// Host-name rules: a wildcard only as the whole leftmost label and never over fewer than three labels
// (`*.example.com` matches `a.example.com`, not `example.com`, not `a.b.example.com`; `*.com` never matches);
// no partial wildcards (`f*.example.com` never matches); the CN only when there is no dNSName entry;
// case-insensitive ASCII comparison; a trailing dot on the host is not accepted specially.
bool NamesMatchHost(const CertificateNames& names, std::string_view host);

// One CA certificate's nameConstraints extension, as the backend decoded it.
struct NameConstraints {
  std::vector<std::string> permittedDns;  // dNSName subtrees, as written
  std::vector<std::string> excludedDns;
  std::vector<std::string> permittedIp;  // iPAddress subtrees, raw: address then mask (8 bytes IPv4, 32 IPv6)
  std::vector<std::string> excludedIp;
  std::size_t otherSubtrees = 0;  // of any other name type: counted, never matched against the host
};

// The name constraints of the chain the system's engine built and accepted.
struct ChainConstraints {
  std::vector<NameConstraints> authorities;  // one per CA certificate (root included) that carries the extension
  bool leafHasConstraints = false;           // the leaf carries one itself
  bool unreadable = false;                   // an extension did not decode
};

// Our own comparisons stay within a few milliseconds, whatever a chain carries: a chain
// with more subtrees, or more subtrees times names to check (the leaf's and the host), is refused.
inline constexpr std::size_t kMaxSubtrees = 1024;
inline constexpr std::size_t kMaxComparisons = 65536;

enum class Verdict { kAccepted, kWrongName, kRejected };

// The names of a chain the engine accepted, against the host we connect to:
// - kRejected for malformed or oversized constraints: an extension with no subtree, a
//   dNSName subtree that is no name (a leading period, an empty label, a character
//   outside letters, digits and '-'), an iPAddress subtree of another size than 8 or
//   32 bytes or whose mask is not a run of ones, nameConstraints in the leaf, or, under
//   any constraint, a subjectAltName that is no valid name (a wildcard only as the
//   whole leftmost label) or address;
// - kWrongName for a host outside any CA's subtrees of its type: inside an excluded one,
//   or inside none of a non-empty permitted list (a name is inside "example.com" when it
//   is example.com or ends in ".example.com"; an empty dNSName subtree holds every name;
//   an address is inside when it equals the subtree's under its mask), or when the leaf's
//   names do not match the host (NamesMatchHost, without the CN fallback under any
//   constraint).
Verdict JudgeNames(const CertificateNames& names, const ChainConstraints& chain, std::string_view host);

enum class KeyType { kRsa, kEc, kEd25519, kEd448, kDsa, kOther };

// For every certificate of the chain, root included: RSA (RSA-PSS too) of at least 2048
// bits and EC of at least 256 bits (a size that could not be read, 0, is refused); Ed25519
// and Ed448 by their type (their strength is fixed); DSA and every other type refused.
bool KeyAcceptable(KeyType type, int bits);

}  // namespace platform::tls_policy
