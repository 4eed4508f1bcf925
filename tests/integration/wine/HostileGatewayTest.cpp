// Broken and hostile gateways against the real Mivora.dll under Wine (see
// cases/HostileCases.h), the gateway scripted through its control channel.
#include <gtest/gtest.h>

#include "cases/HostileCases.h"
#include "harness/wine/WineHarness.h"

TEST(HostileGatewayThroughDll, EveryCaseEndsWithItsOutcomeAndTheHostCarriesOn) {
  wine_host::WineHarness harness;
  cases::CheckHostileGateways(harness, cases::ResetSeenAs::kResetOrGracefulClose);
}
