// Broken and hostile gateways against the library natively (see hostile/HostileCases.h).
#include <gtest/gtest.h>

#include "fake_gateway/FakeGateway.h"
#include "hostile/HostileCases.h"
#include "fake_gateway/NativeHarness.h"

TEST(HostileGateway, EveryCaseEndsWithItsOutcomeAndTheHostCarriesOn) {
  fake_gateway::FakeGateway gateway(MIVORA_GATEWAY_PORT);
  native_host::NativeHarness harness(gateway);
  hostile::CheckHostileGateways(harness, hostile::ResetSeenAs::kReset, native_host::PeakResidentBytes);
  EXPECT_TRUE(harness.inputsGivenBack());
}
