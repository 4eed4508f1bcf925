// Broken and hostile gateways against the real Mivora.dll under Wine (see
// hostile/HostileCases.h), the gateway scripted through its control channel.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include "fake_gateway/GatewayControl.h"
#include "hostile/HostileCases.h"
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

std::size_t PeakWorkingSet() {
  PROCESS_MEMORY_COUNTERS counters{};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PeakWorkingSetSize;
}

}  // namespace

TEST(HostileGatewayThroughDll, EveryCaseEndsWithItsOutcomeAndTheHostCarriesOn) {
  WineHarness harness;
  hostile::CheckHostileGateways(harness, hostile::ResetSeenAs::kGracefulClose, PeakWorkingSet);
}
