// Broken and hostile gateways against the library natively (see cases/HostileCases.h).
#include <gtest/gtest.h>

#include "cases/HostileCases.h"
#include "fake_gateway/FakeGateway.h"
#include "fixtures/Fixtures.h"
#include "harness/native/NativeHarness.h"

TEST(HostileGateway, EveryCaseEndsWithItsOutcomeAndTheHostCarriesOn) {
  fake_gateway::FakeGateway gateway(0);
  native_host::NativeHarness harness(gateway);
  cases::CheckHostileGateways(harness, cases::ResetSeenAs::kReset);
  EXPECT_TRUE(harness.inputsGivenBack());
}
