// [CONEXAO] in whole sends natively: the shared cases (see cases/ConnectionCases.h),
// and a second gateway on another port that only SERVIDOR leads to.
#include <gtest/gtest.h>

#include <string>

#include "cases/ConnectionCases.h"
#include "fake_gateway/FakeGateway.h"
#include "harness/native/NativeHarness.h"

namespace {

class ConexaoSend : public ::testing::Test {
 protected:
  fake_gateway::FakeGateway gateway{MIVORA_GATEWAY_PORT};
  native_host::NativeHarness harness{gateway};
};

}  // namespace

TEST_F(ConexaoSend, InvalidValuesSendNothing) { cases::CheckInvalidConnectionValues(harness); }
TEST_F(ConexaoSend, ValidValues) { cases::CheckValidConnectionValues(harness); }

// A second gateway that only SERVIDOR leads to; the built-in one hears nothing.
TEST_F(ConexaoSend, ServerLeadsToAnotherPort) {
  fake_gateway::FakeGateway other(0);
  other.Push(fake_gateway::Script::Http("200 OK", "777"));
  harness.WriteIni(
      "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=u\r\nSENHA=s\r\nFROM=f\r\n[CONEXAO]\r\nSERVIDOR=http://localhost:" +
      std::to_string(other.port()) + "\r\n");
  const cases::Outcome outcome = harness.Send(u"1198765432", u"Oi");
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(outcome.text, u"777");
  ASSERT_EQ(other.Requests().size(), 1u);
  EXPECT_TRUE(
      other.Requests()[0].starts_with("GET /api/Mivora/?usuario=u&senha=s&de=f&para=1198765432&texto=Oi "
                                      "HTTP/1.1\r\nHost: localhost\r\n"));
  EXPECT_TRUE(gateway.Requests().empty());
}
