// The whole send through the real Mivora.dll, against the fake gateway that runs
// as a Linux process beside Wine (the test runs under the fake_gateway program).
#include <gtest/gtest.h>

#include "fake_gateway/GatewayControl.h"
#include "fake_gateway/SendCases.h"
#include "wine/MivoraHost.h"

namespace {

class WineHarness : public send_cases::Harness {
 public:
  WineHarness() : control_(fake_gateway::GatewayControl::PortFromEnvironment()) {}

  fake_gateway::ScriptedGateway& Gateway() override { return control_; }

  void WriteIni(std::string_view bytes) override { dir_.Write(L"Mivora.ini", bytes); }

  send_cases::Outcome Send(std::u16string_view number, std::u16string_view message) override {
    const wine_host::Outcome outcome = wine_host::Send(number, message);
    EXPECT_TRUE(outcome.stackBalanced);
    return {outcome.result, outcome.text};
  }

 private:
  wine_host::ScopedWorkDir dir_;
  fake_gateway::GatewayControl control_;
};

class SendThroughDll : public ::testing::Test {
 protected:
  WineHarness harness;
};

}  // namespace

TEST_F(SendThroughDll, RequestBytes) { send_cases::CheckRequests(harness); }
TEST_F(SendThroughDll, Replies) { send_cases::CheckReplies(harness); }
TEST_F(SendThroughDll, BrokenExchanges) { send_cases::CheckBrokenExchanges(harness); }
TEST_F(SendThroughDll, Timeouts) { send_cases::CheckTimeouts(harness); }
