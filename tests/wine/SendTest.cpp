// The whole send through the real Mivora.dll, against the fake gateway that runs
// as a Linux process beside Wine (the test runs under the fake_gateway program).
#include <gtest/gtest.h>

#include "fake_gateway/SendCases.h"
#include "wine/WineHarness.h"

namespace {

using wine_host::WineHarness;

class SendThroughDll : public ::testing::Test {
 protected:
  WineHarness harness;
};

}  // namespace

TEST_F(SendThroughDll, RequestBytes) { send_cases::CheckRequests(harness); }
TEST_F(SendThroughDll, Replies) { send_cases::CheckReplies(harness); }
TEST_F(SendThroughDll, BrokenExchanges) { send_cases::CheckBrokenExchanges(harness); }
TEST_F(SendThroughDll, Timeouts) { send_cases::CheckTimeouts(harness); }
