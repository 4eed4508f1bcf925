/*
 * Tables of cases pin down how a certificate is judged for a host: which names match it, which
 * texts count as an address, which keys are strong enough, and what the name constraints of the
 * chain allow. Small builders turn short literals into the structures the policy functions take,
 * so a row is pure data and needs no real certificate. Each test walks its table and compares the
 * function's answer with the row's expected value. No state passes from one test to another, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TlsPolicy.h"

using platform::tls_policy::CertificateNames;
using platform::tls_policy::ChainConstraints;
using platform::tls_policy::IsIpAddress;
using platform::tls_policy::JudgeNames;
using platform::tls_policy::KeyAcceptable;
using platform::tls_policy::KeyType;
using platform::tls_policy::NameConstraints;
using platform::tls_policy::NamesMatchHost;
using platform::tls_policy::Verdict;

namespace {

// Builds a certificate with DNS names and, if wanted, a common name. The empty middle member means
// no iPAddress names, so a match in a test that uses it cannot come from an address entry.
CertificateNames Dns(std::vector<std::string> names, std::string commonName = "") {
  return {std::move(names), {}, std::move(commonName)};
}

// Gives the four raw bytes an iPAddress name holds, not dotted text: Ip(127, 0, 0, 1) is 7F 00 00
// 01. The braces pick the character-list constructor, so zero bytes are kept and the length is 4
// whatever the values. The casts are needed because narrowing inside braces does not compile. Two
// results joined make the address and mask pair of a subtree.
std::string Ip(unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
  return std::string{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)};
}

// One CA's constraints: {permitted dNSName}, {excluded dNSName}, {permitted iPAddress}, {excluded iPAddress}.
ChainConstraints Under(std::vector<NameConstraints> authorities) { return {std::move(authorities), false, false}; }

}  // namespace

TEST(TlsPolicy, HostNamesAgainstDnsNames) {
  const struct {
    // The name as the certificate carries it, and the only side where an asterisk has a meaning.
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
  for (const auto& c : cases) {
    EXPECT_EQ(NamesMatchHost(Dns({c.name}), c.host), c.match) << c.name << " for " << c.host;
  }
  // A NUL inside a name as written (std::string keeps it) is never cut off there.
  EXPECT_FALSE(NamesMatchHost(Dns({std::string("gateway.example.com\0.evil.test", 30)}), "gateway.example.com"));
}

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
  const CertificateNames two{{}, {Ip(10, 0, 0, 1), Ip(192, 168, 1, 20)}, ""};
  const struct {
    // A reference, so the rows share the certificates declared above; those must stay declared
    // before the table and outlive it.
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

// The rows sit on both sides of each minimum: RSA fails at 2047 bits and passes at 2048, EC fails
// at 255 and passes at 256. Moving a limit by a single bit breaks a row.
TEST(TlsPolicy, KeySizes) {
  const struct {
    KeyType type;
    int bits;
    bool acceptable;
  } cases[] = {
      {KeyType::kRsa, 1024, false},
      {KeyType::kRsa, 2047, false},
      {KeyType::kRsa, 2048, true},
      {KeyType::kRsa, 4096, true},
      {KeyType::kEc, 224, false},
      {KeyType::kEc, 255, false},
      {KeyType::kEc, 256, true},
      {KeyType::kEc, 384, true},
      // A size that could not be read is no size; Ed25519 and Ed448 are taken by their type.
      {KeyType::kRsa, 0, false},
      {KeyType::kEc, 0, false},
      {KeyType::kEd25519, 0, true},
      {KeyType::kEd448, 0, true},
      // DSA, and any type not named, whatever its size.
      {KeyType::kDsa, 2048, false},
      {KeyType::kDsa, 3072, false},
      {KeyType::kOther, 0, false},
      {KeyType::kOther, 256, false},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyAcceptable(c.type, c.bits), c.acceptable) << c.bits;
}

// Three outcomes are kept apart. kWrongName means the constraints are well formed but the host is
// not covered by them or by the certificate; kRejected means the certificate or chain is
// malformed, even where the host itself would match.
TEST(TlsPolicy, HostAgainstTheChainsNameConstraints) {
  // Matches both foo.example.com and bar.example.com, so with bar.example.com excluded the two
  // hosts get different verdicts. That can only work if the host asked for is held against the
  // subtrees, not just the name in the certificate.
  const CertificateNames wildcard = Dns({"*.example.com"});
  const CertificateNames exact = Dns({"sms.example.com"});
  const CertificateNames commonNameOnly = Dns({}, "sms.example.com");
  const CertificateNames address{{}, {Ip(10, 1, 2, 3)}, ""};
  const NameConstraints permitExample{{"example.com"}, {}, {}, {}};
  const NameConstraints excludeBar{{}, {"bar.example.com"}, {}, {}};
  const NameConstraints permitTen{{}, {}, {Ip(10, 0, 0, 0) + Ip(255, 0, 0, 0)}, {}};
  const std::string v6Everything(32, '\0');
  const struct {
    // Printed when a row fails; many rows share the same host, so the host alone would not tell
    // them apart.
    const char* name;
    CertificateNames names;
    // Under({}) is a chain where no CA sets constraints, while Under({{}}) is one CA whose
    // constraints list no subtree. The first is accepted and the second refused, so the inner
    // braces matter.
    ChainConstraints chain;
    const char* host;
    Verdict verdict;
  } cases[] = {
      {"no constraint: the CN counts", commonNameOnly, Under({}), "sms.example.com", Verdict::kAccepted},
      {"inside a permitted subtree", exact, Under({permitExample}), "sms.example.com", Verdict::kAccepted},
      {"the subtree itself", Dns({"example.com"}), Under({permitExample}), "EXAMPLE.com", Verdict::kAccepted},
      {"outside it, the wildcard inside", Dns({"*.com"}), Under({permitExample}), "badexample.com",
       Verdict::kWrongName},
      {"excluded host under a wildcard", wildcard, Under({excludeBar}), "bar.example.com", Verdict::kWrongName},
      {"excluded, any case", wildcard, Under({excludeBar}), "BAR.Example.com", Verdict::kWrongName},
      {"beside the excluded host", wildcard, Under({excludeBar}), "foo.example.com", Verdict::kAccepted},
      {"excluded wins over permitted", wildcard, Under({{{"example.com"}, {"bar.example.com"}, {}, {}}}),
       "bar.example.com", Verdict::kWrongName},
      {"every CA of the chain", wildcard, Under({permitExample, excludeBar}), "bar.example.com", Verdict::kWrongName},
      {"no CN fallback under constraints", commonNameOnly, Under({permitExample}), "sms.example.com",
       Verdict::kWrongName},
      {"an empty subtree excludes every name", exact, Under({{{}, {""}, {}, {}}}), "sms.example.com",
       Verdict::kWrongName},
      {"address subtrees leave names alone", exact, Under({permitTen}), "sms.example.com", Verdict::kAccepted},
      {"name subtrees leave addresses alone", address, Under({permitExample}), "10.1.2.3", Verdict::kAccepted},
      {"inside a permitted range", address, Under({permitTen}), "10.1.2.3", Verdict::kAccepted},
      {"outside it", {{}, {Ip(11, 1, 2, 3)}, ""}, Under({permitTen}), "11.1.2.3", Verdict::kWrongName},
      {"inside an excluded range", address, Under({{{}, {}, {}, {Ip(10, 1, 2, 0) + Ip(255, 255, 255, 0)}}}), "10.1.2.3",
       Verdict::kWrongName},
      {"an IPv6 range holds no IPv4 address", address, Under({{{}, {}, {v6Everything}, {}}}), "10.1.2.3",
       Verdict::kWrongName},
      // Malformed: refused whatever the host.
      {"no subtree at all", exact, Under({{}}), "sms.example.com", Verdict::kRejected},
      {"a leading period", exact, Under({{{".example.com"}, {}, {}, {}}}), "sms.example.com", Verdict::kRejected},
      {"an empty label", exact, Under({{{"sms..com"}, {}, {}, {}}}), "sms.example.com", Verdict::kRejected},
      {"a hyphen first", exact, Under({{{}, {"-x.com"}, {}, {}}}), "sms.example.com", Verdict::kRejected},
      {"a wildcard subtree", exact, Under({{{"*.example.com"}, {}, {}, {}}}), "sms.example.com", Verdict::kRejected},
      {"an address subtree of 4 bytes", address, Under({{{}, {}, {Ip(10, 0, 0, 0)}, {}}}), "10.1.2.3",
       Verdict::kRejected},
      {"a mask with a hole", address, Under({{{}, {}, {Ip(10, 0, 0, 0) + Ip(255, 0, 255, 0)}, {}}}), "10.1.2.3",
       Verdict::kRejected},
      {"a SAN that is no name", Dns({"sms.example.com", "bad..example.com"}), Under({permitExample}), "sms.example.com",
       Verdict::kRejected},
      {"a partial wildcard SAN", Dns({"s*.example.com", "sms.example.com"}), Under({permitExample}), "sms.example.com",
       Verdict::kRejected},
      {"an address SAN of 5 bytes",
       {{}, {Ip(10, 1, 2, 3) + "x"}, ""},
       Under({permitTen}),
       "10.1.2.3",
       Verdict::kRejected},
      {"constraints in the leaf", exact, {{}, true, false}, "sms.example.com", Verdict::kRejected},
      {"an extension that did not decode", exact, {{}, false, true}, "sms.example.com", Verdict::kRejected},
  };
  for (const auto& c : cases) EXPECT_EQ(JudgeNames(c.names, c.chain, c.host), c.verdict) << c.name;
}

// Subtrees times names (the leaf's and the host) at most kMaxComparisons, subtrees at
// most kMaxSubtrees, counted before any comparison; refused beyond, however well formed.
TEST(TlsPolicy, NameConstraintBudget) {
  using platform::tls_policy::kMaxComparisons;
  using platform::tls_policy::kMaxSubtrees;
  // Makes exactly the asked number of subtrees, for one or more: the permitted example.com is the
  // first, hence the loop from 1. The excluded x1, x2 and so on hit none of the names made below,
  // so only the count can cause a refusal.
  const auto chainOf = [](std::size_t subtrees) {
    NameConstraints c{{"example.com"}, {}, {}, {}};
    for (std::size_t i = 1; i < subtrees; ++i) c.excludedDns.push_back("x" + std::to_string(i) + ".example.com");
    return Under({c});
  };
  // All the names lie inside the permitted example.com, and the first equals the host, so a
  // certificate within the budget is accepted.
  const auto namesOf = [](std::size_t count) {
    CertificateNames names = Dns({"sms.example.com"});
    for (std::size_t i = 1; i < count; ++i) names.dnsNames.push_back("n" + std::to_string(i) + ".example.com");
    return names;
  };
  // The host takes one place in the product, hence the minus 1. With fullNames names, kMaxSubtrees
  // times (fullNames + 1) stays within kMaxComparisons; one more name goes past it.
  const std::size_t fullNames = kMaxComparisons / kMaxSubtrees - 1;  // beside the host
  const struct {
    std::size_t subtrees;
    std::size_t names;
    // The row with kMaxComparisons / 2 subtrees and one name comes to two names with the host, so
    // its product is within the budget. Its refusal therefore shows that the subtree limit holds
    // by itself. With 2 subtrees, kMaxComparisons / 2 - 1 names plus the host just fit, and one
    // more does not.
    Verdict verdict;
  } cases[] = {
      {kMaxSubtrees, fullNames, Verdict::kAccepted},    {kMaxSubtrees, fullNames + 1, Verdict::kRejected},
      {kMaxSubtrees + 1, 1, Verdict::kRejected},        {kMaxComparisons / 2, 1, Verdict::kRejected},
      {2, kMaxComparisons / 2 - 1, Verdict::kAccepted}, {2, kMaxComparisons / 2, Verdict::kRejected},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JudgeNames(namesOf(c.names), chainOf(c.subtrees), "sms.example.com"), c.verdict)
        << c.subtrees << " subtrees over " << c.names << " names";
  }
}
