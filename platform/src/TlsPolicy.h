#pragma once
// What a server certificate must show to be accepted, the same on both systems:
// the backends only read the leaf and the key and ask these rules.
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

enum class KeyType { kRsa, kEc, kOther };

// RSA keys of at least 2048 bits; EC keys of at least 256 bits; other types pass to the backend's own check.
bool KeyAcceptable(KeyType type, int bits);

}  // namespace platform::tls_policy
