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

}  // namespace

bool IsIpAddress(std::string_view host) { return ParseDottedAddress(host).has_value(); }

bool NamesMatchHost(const CertificateNames& names, std::string_view host) {
  if (const std::optional<Ipv4Address> address = ParseDottedAddress(host)) {
    const std::string_view wanted(reinterpret_cast<const char*>(address->data()), address->size());
    return std::ranges::any_of(names.ipAddresses, [&](const std::string& entry) { return entry == wanted; });
  }
  if (names.dnsNames.empty()) return NameMatches(names.commonName, host);
  return std::ranges::any_of(names.dnsNames, [&](const std::string& entry) { return NameMatches(entry, host); });
}

bool KeyAcceptable(KeyType type, int bits) {
  switch (type) {
    case KeyType::kRsa: return bits >= 2048;
    case KeyType::kEc: return bits >= 256;
    case KeyType::kOther: return true;
  }
  return false;
}

}  // namespace platform::tls_policy
