// Many calls in one host process against the fake gateway, natively (see
// cases/LoadCases.h), and the library's count of the outcome texts it holds.
#include <gtest/gtest.h>

#include "boundary/OutcomeTexts.h"
#include "cases/LoadCases.h"
#include "fake_gateway/FakeGateway.h"
#include "fixtures/Fixtures.h"
#include "fixtures/OutcomeTextsHeld.h"
#include "harness/native/NativeHarness.h"

TEST(Load, SixtyFourThreadsEachGetTheirOwnOutcomes) {
  constexpr int kThreads = 64;
  fake_gateway::FakeGateway gateway(0);
  native_host::NativeHarness harness(gateway);
  const std::size_t textsBefore = boundary::OutcomeTextsHeld();
  cases::CheckConcurrentCallers(harness, kThreads, 100);
  // Each thread's Retorno holds its last outcome; every earlier one was given back.
  EXPECT_EQ(boundary::OutcomeTextsHeld(), textsBefore + kThreads);
}

TEST(Load, ManyCallsReusingRetornoKeepMemoryFlat) {
  fake_gateway::FakeGateway gateway(0);
  native_host::NativeHarness harness(gateway);
  const std::size_t textsBefore = boundary::OutcomeTextsHeld();
  cases::CheckMemoryStaysFlat(harness, MIVORA_LOAD_CALLS);
  if (IsSkipped()) return;
  EXPECT_EQ(boundary::OutcomeTextsHeld(), textsBefore + 1);
}
