// [CONEXAO] through the real Mivora.dll under Wine, against the fake gateway that
// runs as a Linux process beside Wine.
#include <gtest/gtest.h>

#include "fake_gateway/ConnectionCases.h"
#include "wine/WineHarness.h"

namespace {

class ConexaoThroughDll : public ::testing::Test {
 protected:
  wine_host::WineHarness harness;
};

}  // namespace

TEST_F(ConexaoThroughDll, InvalidValuesSendNothing) { connection_cases::CheckInvalidValues(harness); }
TEST_F(ConexaoThroughDll, ValidValues) { connection_cases::CheckValidValues(harness); }
