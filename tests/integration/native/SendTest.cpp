// The whole send through the library's call, natively, against the in-process
// fake gateway on the port this build is pointed at (see cases/SendCases.h).
#include <gtest/gtest.h>

#include "cases/SendCases.h"
#include "fake_gateway/FakeGateway.h"
#include "fake_gateway/GatewayControl.h"
#include "fixtures/Fixtures.h"
#include "harness/native/NativeHarness.h"

namespace {

using native_host::NativeHarness;

class Send : public ::testing::Test {
 protected:
  fake_gateway::FakeGateway gateway{0};
  NativeHarness harness{gateway};
};

}  // namespace

TEST_F(Send, RequestBytes) { cases::CheckRequests(harness); }
TEST_F(Send, Replies) { cases::CheckReplies(harness); }
TEST_F(Send, BrokenExchanges) { cases::CheckBrokenExchanges(harness); }
TEST_F(Send, Reset) { cases::CheckReset(harness); }
TEST_F(Send, Timeouts) { cases::CheckTimeouts(harness); }

// The control channel the Wine tests script the gateway through, driving the same cases.
TEST(FakeGatewayControl, DrivesTheSameCases) {
  fake_gateway::FakeGateway gateway(0, 0);
  fake_gateway::GatewayControl control(gateway.controlPort());
  NativeHarness harness(control);
  cases::CheckRequests(harness);
  cases::CheckBrokenExchanges(harness);
}
