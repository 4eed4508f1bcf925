#pragma once
// The shared send cases driven through the real Mivora.dll under Wine, against the
// fake gateway that runs as a Linux process beside Wine and is scripted through its
// control channel.
#include "fake_gateway/GatewayControl.h"
#include "fake_gateway/SendCases.h"
#include "wine/MivoraHost.h"

namespace wine_host {

class WineHarness : public send_cases::Harness {
 public:
  WineHarness() : control_(fake_gateway::GatewayControl::PortFromEnvironment()) {}

  fake_gateway::ScriptedGateway& Gateway() override { return control_; }

  void WriteIni(std::string_view bytes) override { dir_.Write(L"Mivora.ini", bytes); }

  send_cases::Outcome Send(std::u16string_view number, std::u16string_view message) override {
    const Outcome outcome = wine_host::Send(number, message);
    EXPECT_TRUE(outcome.stackBalanced);
    return {outcome.result, outcome.text};
  }

 private:
  ScopedWorkDir dir_;
  fake_gateway::GatewayControl control_;
};

}  // namespace wine_host
