// [CONEXAO] through the real Mivora.dll under Wine, against the fake gateway that
// runs as a Linux process beside Wine.
#include <gtest/gtest.h>

#include "cases/ConnectionCases.h"
#include "harness/wine/WineHarness.h"

namespace {

class ConexaoThroughDll : public ::testing::Test {
 protected:
  wine_host::WineHarness harness;
};

}  // namespace

TEST_F(ConexaoThroughDll, InvalidValuesSendNothing) { cases::CheckInvalidConnectionValues(harness); }
TEST_F(ConexaoThroughDll, ValidValues) { cases::CheckValidConnectionValues(harness); }
