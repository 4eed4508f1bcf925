// The chain's verdict reads every error bit CryptoAPI sets: the summary, each simple
// chain's and each element's. Wine sets an element's bit (an unsupported name
// constraint) and leaves the summary at 0; Windows documents the summary as the
// union, so there the extra bits change nothing.
#include <gtest/gtest.h>

#include <windows.h>
// windows.h first.
#include <wincrypt.h>

#include "win/ServerCertificate.h"

namespace {

using platform::schannel::CombinedTrustStatus;

struct Statuses {
  DWORD summary;
  DWORD simple;
  DWORD leaf, intermediate, root;
};

DWORD Combined(const Statuses& s) {
  CERT_CHAIN_ELEMENT elements[3]{};
  elements[0].TrustStatus.dwErrorStatus = s.leaf;
  elements[1].TrustStatus.dwErrorStatus = s.intermediate;
  elements[2].TrustStatus.dwErrorStatus = s.root;
  PCERT_CHAIN_ELEMENT pointers[3] = {&elements[0], &elements[1], &elements[2]};
  CERT_SIMPLE_CHAIN simple{};
  simple.cbSize = sizeof simple;
  simple.TrustStatus.dwErrorStatus = s.simple;
  simple.cElement = 3;
  simple.rgpElement = pointers;
  PCERT_SIMPLE_CHAIN chains[1] = {&simple};
  CERT_CHAIN_CONTEXT chain{};
  chain.cbSize = sizeof chain;
  chain.TrustStatus.dwErrorStatus = s.summary;
  chain.cChain = 1;
  chain.rgpChain = chains;
  return CombinedTrustStatus(chain);
}

TEST(ChainTrustStatus, EveryElementCounts) {
  constexpr DWORD kNested = CERT_TRUST_IS_NOT_TIME_NESTED;
  const struct {
    const char* name;
    Statuses statuses;
    DWORD combined;
  } cases[] = {
      {"a good chain", {0, 0, 0, 0, 0}, 0},
      {"an element's bit under a summary of 0 (Wine)",
       {0, 0, 0, CERT_TRUST_HAS_NOT_SUPPORTED_NAME_CONSTRAINT, 0},
       CERT_TRUST_HAS_NOT_SUPPORTED_NAME_CONSTRAINT},
      {"the root's", {0, 0, 0, 0, CERT_TRUST_IS_UNTRUSTED_ROOT}, CERT_TRUST_IS_UNTRUSTED_ROOT},
      {"a simple chain's", {0, CERT_TRUST_IS_PARTIAL_CHAIN, 0, 0, 0}, CERT_TRUST_IS_PARTIAL_CHAIN},
      {"every bit of each",
       {CERT_TRUST_IS_NOT_TIME_VALID, 0, CERT_TRUST_IS_NOT_VALID_FOR_USAGE, 0, 0},
       CERT_TRUST_IS_NOT_TIME_VALID | CERT_TRUST_IS_NOT_VALID_FOR_USAGE},
      {"a period that does not nest, wherever it is", {kNested, kNested, 0, kNested, 0}, 0},
      {"and nothing else passes with it",
       {kNested, 0, 0, kNested | CERT_TRUST_IS_NOT_SIGNATURE_VALID, 0},
       CERT_TRUST_IS_NOT_SIGNATURE_VALID},
  };
  for (const auto& c : cases) EXPECT_EQ(Combined(c.statuses), c.combined) << c.name;
}

}  // namespace
