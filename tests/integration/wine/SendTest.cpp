// The whole send through the real Mivora.dll, against the fake gateway that runs
// as a Linux process beside Wine (the test runs under the fake_gateway program).
#include <gtest/gtest.h>

#include "cases/SendCases.h"
#include "harness/wine/WineHarness.h"

namespace {

class SendThroughDll : public ::testing::Test {
 protected:
  wine_host::WineHarness harness;
};

}  // namespace

TEST_F(SendThroughDll, RequestBytes) { cases::CheckRequests(harness); }
TEST_F(SendThroughDll, Replies) { cases::CheckReplies(harness); }
TEST_F(SendThroughDll, BrokenExchanges) { cases::CheckBrokenExchanges(harness); }
TEST_F(SendThroughDll, Timeouts) { cases::CheckTimeouts(harness); }
