// Many calls in one host process through the real Mivora.dll under Wine, against
// the fake gateway beside it (see cases/LoadCases.h).
#include <gtest/gtest.h>

#include "cases/LoadCases.h"
#include "harness/wine/WineHarness.h"

TEST(LoadThroughDll, SixtyFourThreadsEachGetTheirOwnOutcomes) {
  wine_host::WineHarness harness;
  cases::CheckConcurrentCallers(harness, 64, 100);
}

TEST(LoadThroughDll, ManyCallsReusingRetornoKeepTheWorkingSetFlat) {
  wine_host::WineHarness harness;
  cases::CheckMemoryStaysFlat(harness, MIVORA_WINE_LOAD_CALLS);
}
