// Broken and hostile gateways against the real Mivora.dll under Wine (see
// hostile/HostileCases.h), the gateway scripted through its control channel.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include "hostile/HostileCases.h"
#include "wine/WineHarness.h"

namespace {

using wine_host::WineHarness;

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
