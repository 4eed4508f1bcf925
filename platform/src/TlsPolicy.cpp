#include "TlsPolicy.h"

#include <algorithm>
#include <optional>

#include "Address.h"

namespace platform::tls_policy {
namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// One certificate name against the host. A name with any other '*' than a whole
// leftmost label, or whose wildcard would stand for a label right under a
// top-level domain, matches nothing rather than something unexpected.
bool NameMatches(std::string_view name, std::string_view host) {
  if (name.empty() || host.empty()) return false;
  if (!name.starts_with("*.")) return name.find('*') == std::string_view::npos && EqualIgnoringAsciiCase(name, host);
  const std::string_view parent = name.substr(1);  // ".example.com"
  if (parent.find('*') != std::string_view::npos) return false;
  const std::size_t parentDot = parent.find('.', 1);
  if (parentDot == std::string_view::npos || parentDot + 1 >= parent.size()) return false;  // `*.com`, `*.com.`
  // The wildcard stands for exactly one non-empty label of the host.
  const std::size_t hostDot = host.find('.');
  if (hostDot == 0 || hostDot == std::string_view::npos) return false;
  return EqualIgnoringAsciiCase(host.substr(hostDot), parent);
}

bool IsLetterDigitOrHyphen(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Labels of 1 to 63 letters, digits and hyphens, no hyphen at either end, 253 characters at most.
bool IsValidName(std::string_view name) {
  if (name.empty() || name.size() > 253) return false;
  for (std::size_t start = 0;;) {
    const std::size_t dot = std::min(name.find('.', start), name.size());
    const std::string_view label = name.substr(start, dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-' ||
        !std::ranges::all_of(label, IsLetterDigitOrHyphen)) {
      return false;
    }
    if (dot == name.size()) return true;
    start = dot + 1;
  }
}

// A subjectAltName dNSName: a valid name, perhaps behind a wildcard leftmost label.
bool IsValidPresentedName(std::string_view name) { return IsValidName(name.starts_with("*.") ? name.substr(2) : name); }

// An empty subtree holds every name; otherwise the name itself and the names under it.
bool NameInsideSubtree(std::string_view host, std::string_view subtree) {
  if (subtree.empty()) return true;
  if (host.size() == subtree.size()) return EqualIgnoringAsciiCase(host, subtree);
  return host.size() > subtree.size() && host[host.size() - subtree.size() - 1] == '.' &&
         EqualIgnoringAsciiCase(host.substr(host.size() - subtree.size()), subtree);
}

// Address then mask, of one family, the mask ones then zeros.
bool IsValidAddressSubtree(std::string_view subtree) {
  if (subtree.size() != 8 && subtree.size() != 32) return false;
  bool zeros = false;
  for (const char byte : subtree.substr(subtree.size() / 2)) {
    for (int bit = 7; bit >= 0; --bit) {
      const bool one = (static_cast<unsigned char>(byte) >> bit & 1) != 0;
      if (one && zeros) return false;
      zeros = zeros || !one;
    }
  }
  return true;
}

bool AddressInsideSubtree(const Ipv4Address& host, std::string_view subtree) {
  if (subtree.size() != 8) return false;  // an IPv6 range holds no IPv4 address
  for (std::size_t i = 0; i < 4; ++i) {
    const auto mask = static_cast<unsigned char>(subtree[4 + i]);
    if ((host[i] & mask) != (static_cast<unsigned char>(subtree[i]) & mask)) return false;
  }
  return true;
}

std::size_t SubtreesOf(const NameConstraints& c) {
  return c.permittedDns.size() + c.excludedDns.size() + c.permittedIp.size() + c.excludedIp.size() + c.otherSubtrees;
}

bool WellFormed(const NameConstraints& constraints) {
  const auto validSubtree = [](const std::string& subtree) { return subtree.empty() || IsValidName(subtree); };
  return SubtreesOf(constraints) != 0 && std::ranges::all_of(constraints.permittedDns, validSubtree) &&
         std::ranges::all_of(constraints.excludedDns, validSubtree) &&
         std::ranges::all_of(constraints.permittedIp, IsValidAddressSubtree) &&
         std::ranges::all_of(constraints.excludedIp, IsValidAddressSubtree);
}

std::size_t SubtreeCount(const ChainConstraints& chain) {
  std::size_t count = 0;
  for (const NameConstraints& c : chain.authorities) count += SubtreesOf(c);
  return count;
}

// The host inside every permitted list of its type and no excluded subtree.
bool HostAllowed(const ChainConstraints& chain, std::string_view host) {
  if (const std::optional<Ipv4Address> address = ParseDottedAddress(host)) {
    const auto inside = [&](const std::string& subtree) { return AddressInsideSubtree(*address, subtree); };
    return std::ranges::all_of(chain.authorities, [&](const NameConstraints& c) {
      return std::ranges::none_of(c.excludedIp, inside) &&
             (c.permittedIp.empty() || std::ranges::any_of(c.permittedIp, inside));
    });
  }
  const auto inside = [&](const std::string& subtree) { return NameInsideSubtree(host, subtree); };
  return std::ranges::all_of(chain.authorities, [&](const NameConstraints& c) {
    return std::ranges::none_of(c.excludedDns, inside) &&
           (c.permittedDns.empty() || std::ranges::any_of(c.permittedDns, inside));
  });
}

bool AnyDnsNameMatches(const CertificateNames& names, std::string_view host) {
  return std::ranges::any_of(names.dnsNames, [&](const std::string& entry) { return NameMatches(entry, host); });
}

bool MatchesWithoutCommonName(const CertificateNames& names, std::string_view host) {
  return IsIpAddress(host) ? NamesMatchHost(names, host) : AnyDnsNameMatches(names, host);
}

}  // namespace

bool IsIpAddress(std::string_view host) { return ParseDottedAddress(host).has_value(); }

bool NamesMatchHost(const CertificateNames& names, std::string_view host) {
  if (const std::optional<Ipv4Address> address = ParseDottedAddress(host)) {
    const std::string_view wanted(reinterpret_cast<const char*>(address->data()), address->size());
    return std::ranges::any_of(names.ipAddresses, [&](const std::string& entry) { return entry == wanted; });
  }
  if (names.dnsNames.empty()) return NameMatches(names.commonName, host);
  return AnyDnsNameMatches(names, host);
}

Verdict JudgeNames(const CertificateNames& names, const ChainConstraints& chain, std::string_view host) {
  if (chain.unreadable || chain.leafHasConstraints) return Verdict::kRejected;
  if (chain.authorities.empty()) return NamesMatchHost(names, host) ? Verdict::kAccepted : Verdict::kWrongName;
  // Counted before anything is compared.
  const std::size_t subtrees = SubtreeCount(chain);
  const std::size_t namesToCheck = names.dnsNames.size() + names.ipAddresses.size() + 1;
  if (subtrees > kMaxSubtrees || subtrees * namesToCheck > kMaxComparisons) return Verdict::kRejected;
  if (!std::ranges::all_of(chain.authorities, WellFormed)) return Verdict::kRejected;
  if (!std::ranges::all_of(names.dnsNames, IsValidPresentedName) ||
      !std::ranges::all_of(names.ipAddresses, [](const std::string& a) { return a.size() == 4 || a.size() == 16; })) {
    return Verdict::kRejected;
  }
  if (!HostAllowed(chain, host)) return Verdict::kWrongName;
  return MatchesWithoutCommonName(names, host) ? Verdict::kAccepted : Verdict::kWrongName;
}

bool KeyAcceptable(KeyType type, int bits) {
  switch (type) {
    case KeyType::kRsa: return bits >= 2048;
    case KeyType::kEc: return bits >= 256;
    case KeyType::kEd25519:
    case KeyType::kEd448: return true;
    case KeyType::kDsa:
    case KeyType::kOther: return false;
  }
  return false;
}

}  // namespace platform::tls_policy
