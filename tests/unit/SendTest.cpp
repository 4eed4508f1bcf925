// The whole send through the library's call, natively, against the in-process
// fake gateway on the port this build is pointed at.
#include <gtest/gtest.h>

#include "fake_gateway/FakeGateway.h"
#include "fake_gateway/GatewayControl.h"
#include "fake_gateway/NativeHarness.h"
#include "fake_gateway/SendCases.h"

namespace {

using native_host::NativeHarness;

class Send : public ::testing::Test {
 protected:
  fake_gateway::FakeGateway gateway{MIVORA_GATEWAY_PORT};
  NativeHarness harness{gateway};
};

}  // namespace

TEST_F(Send, RequestBytes) { send_cases::CheckRequests(harness); }
TEST_F(Send, Replies) { send_cases::CheckReplies(harness); }
TEST_F(Send, BrokenExchanges) { send_cases::CheckBrokenExchanges(harness); }
TEST_F(Send, Reset) { send_cases::CheckReset(harness); }
TEST_F(Send, Timeouts) { send_cases::CheckTimeouts(harness); }

// The control channel the Wine tests script the gateway through, driving the same cases.
TEST(FakeGatewayControl, DrivesTheSameCases) {
  fake_gateway::FakeGateway gateway(MIVORA_GATEWAY_PORT, 0);
  fake_gateway::GatewayControl control(gateway.controlPort());
  NativeHarness harness(control);
  send_cases::CheckRequests(harness);
  send_cases::CheckBrokenExchanges(harness);
}

TEST(FakeGatewayScript, TextRoundTripAndErrors) {
  using fake_gateway::Script;
  const Script script =
      Script().NoRead().Send("HTTP/1.1 200 OK\r\n\x01 \xff").Drip(5, "ab").Repeat("x").Pause(7).Hang().Reset().Close();
  const std::string text = script.ToText();
  EXPECT_EQ(text, "noread\nsend HTTP/1.1 200 OK\\r\\n\\x01 \\xFF\ndrip 5 ab\nrepeat x\npause 7\nhang\nreset\nclose\n");
  EXPECT_EQ(Script::Parse(text).ToText(), text);
  EXPECT_EQ(Script::Parse("send a\\r\\n\\x41\n").steps()[0].bytes, "a\r\nA");
  EXPECT_THROW(Script::Parse("jump 1\n"), std::invalid_argument);
  EXPECT_THROW(Script::Parse("send \\q\n"), std::invalid_argument);
  EXPECT_THROW(Script::Parse("pause soon\n"), std::invalid_argument);
}
