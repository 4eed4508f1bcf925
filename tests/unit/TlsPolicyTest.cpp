/*
 * Checks the rules that decide whether a certificate fits the host being called and whether its
 * key is large enough. Tables of names, hosts and key sizes go straight into the policy functions,
 * so no connection or real certificate is needed. Two small helpers build the name sets: one for
 * DNS names with an optional common name, one for the raw bytes of an IPv4 address. The tests
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TlsPolicy.h"

using platform::tls_policy::CertificateNames;
using platform::tls_policy::IsIpAddress;
using platform::tls_policy::KeyAcceptable;
using platform::tls_policy::KeyType;
using platform::tls_policy::NamesMatchHost;

namespace {

// The middle member, the IP addresses, is left empty, so a match can come only from the DNS names
// or the common name.
CertificateNames Dns(std::vector<std::string> names, std::string commonName = "") {
  return {std::move(names), {}, std::move(commonName)};
}

std::string Ip(unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
  return std::string{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)};
}

}  // namespace

TEST(TlsPolicy, HostNamesAgainstDnsNames) {
  const struct {
    const char* name;
    const char* host;
    bool match;
  } cases[] = {
      {"gateway.example.com", "gateway.example.com", true},
      {"GATEWAY.Example.COM", "gateway.example.com", true},
      {"gateway.example.com", "Gateway.EXAMPLE.com", true},
      {"gateway.example.com", "other.example.com", false},
      {"gateway.example.com", "gateway.example.com.", false},
      {"gateway.example.com.", "gateway.example.com", false},
      {"example.com", "gateway.example.com", false},
      // A wildcard stands for one whole leftmost label under at least two more.
      {"*.example.com", "a.example.com", true},
      {"*.EXAMPLE.com", "Sms.example.COM", true},
      {"*.example.com", "example.com", false},
      {"*.example.com", "a.b.example.com", false},
      {"*.example.com", ".example.com", false},
      {"*.com", "example.com", false},
      {"*.com", "com", false},
      {"*.com.", "example.com.", false},
      {"*", "localhost", false},
      // No partial or inner wildcards.
      {"f*.example.com", "foo.example.com", false},
      {"*o.example.com", "foo.example.com", false},
      {"f*o.example.com", "foo.example.com", false},
      {"a.*.example.com", "a.b.example.com", false},
      {"*.*.example.com", "a.b.example.com", false},
      {"", "", false},
      {"gateway.example.com", "", false},
      // Only ASCII letters fold; other bytes compare as they are.
      {"\xc3\x89.example.com", "\xc3\xa9.example.com", false},
  };
  // Each row is a certificate with a single DNS name and no common name, so the common name can't
  // rescue a failed match.
  for (const auto& c : cases) {
    EXPECT_EQ(NamesMatchHost(Dns({c.name}), c.host), c.match) << c.name << " for " << c.host;
  }
  // A NUL inside a name as written (std::string keeps it) is never cut off there.
  EXPECT_FALSE(NamesMatchHost(Dns({std::string("gateway.example.com\0.evil.test", 30)}), "gateway.example.com"));
}

// One DNS name is enough to rule the common name out: with other.example.com listed, a common name
// equal to the host still fails. When it does count, it follows the same wildcard rule, so "*.com"
// is refused here as well.
TEST(TlsPolicy, CommonNameOnlyWithoutDnsNames) {
  const struct {
    CertificateNames names;
    const char* host;
    bool match;
  } cases[] = {
      {Dns({}, "gateway.example.com"), "gateway.example.com", true},
      {Dns({}, "*.example.com"), "sms.example.com", true},
      {Dns({}, "*.com"), "example.com", false},
      {Dns({"other.example.com"}, "gateway.example.com"), "gateway.example.com", false},
      {Dns({"other.example.com", "gateway.example.com"}, "x"), "gateway.example.com", true},
      {Dns({}, ""), "gateway.example.com", false},
      // An address in the CN or in a DNS name is not an iPAddress name.
      {Dns({}, "127.0.0.1"), "127.0.0.1", false},
      {Dns({"127.0.0.1"}), "127.0.0.1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NamesMatchHost(c.names, c.host), c.match) << c.host;
}

TEST(TlsPolicy, AddressesOnlyAgainstIpAddressNames) {
  const CertificateNames loopback{{"127.0.0.1", "localhost"}, {Ip(127, 0, 0, 1)}, "127.0.0.1"};
  const CertificateNames v6{{}, {std::string(15, '\0') + '\1'}, ""};
  // The host matches the first address in one row and the second in another, so the search has to
  // go through the whole list.
  const CertificateNames two{{}, {Ip(10, 0, 0, 1), Ip(192, 168, 1, 20)}, ""};
  const struct {
    // A reference, so several rows can use one set without copying it; the sets above must outlive
    // the table.
    const CertificateNames& names;
    const char* host;
    bool match;
  } cases[] = {
      {loopback, "127.0.0.1", true}, {loopback, "127.0.0.2", false}, {loopback, "localhost", true},
      {v6, "0.0.0.1", false},        {two, "192.168.1.20", true},    {two, "10.0.0.1", true},
      {two, "10.0.0.2", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NamesMatchHost(c.names, c.host), c.match) << c.host;
}

// Four decimal parts from 0 to 255, with nothing before or after. A leading zero ("01"), a short
// form ("127.1") and a trailing dot or space are refused, and so is IPv6 text.
TEST(TlsPolicy, OnlyADottedAddressIsAnAddress) {
  const struct {
    const char* host;
    bool address;
  } cases[] = {
      {"127.0.0.1", true},   {"0.0.0.0", true},     {"255.255.255.255", true}, {"192.168.10.200", true},
      {"256.0.0.1", false},  {"127.0.0.01", false}, {"127.1", false},          {"127.0.0.1.", false},
      {"127.0.0.1 ", false}, {"::1", false},        {"localhost", false},      {"1.2.3.4.example", false},
      {"", false},           {"a.b.c.d", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsIpAddress(c.host), c.address) << c.host;
}

// The limits are inclusive: RSA passes from 2048 bits and EC from 256, with 2047 and 255 just
// below. Other key types pass whatever their size, even at 0 bits.
TEST(TlsPolicy, KeySizes) {
  const struct {
    KeyType type;
    int bits;
    bool acceptable;
  } cases[] = {
      {KeyType::kRsa, 1024, false}, {KeyType::kRsa, 2047, false}, {KeyType::kRsa, 2048, true},
      {KeyType::kRsa, 4096, true},  {KeyType::kEc, 224, false},   {KeyType::kEc, 255, false},
      {KeyType::kEc, 256, true},    {KeyType::kEc, 384, true},    {KeyType::kOther, 0, true},
      {KeyType::kOther, 256, true},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyAcceptable(c.type, c.bits), c.acceptable) << c.bits;
}
