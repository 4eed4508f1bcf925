// HTTPS through the real Mivora.dll under Wine, built for https to localhost: its
// Schannel session to the TLS test gateway, which relays to the fake gateway. The
// send cases of plain HTTP run unchanged inside TLS (same request bytes, same reply
// handling); each broken server ends the call with its text and no request sent.
// The test CA is trusted in this Wine prefix only while the tests run (trust_test_ca).
#include <gtest/gtest.h>

#include <string>

#include "fake_gateway/SendCases.h"
#include "tls/FrontControl.h"
#include "tls/TlsCases.h"
#include "wine/WineHarness.h"

namespace {

using fake_gateway::Script;

constexpr std::u16string_view kNumero = u"1198765432";
const std::string kIni = "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=loja1\r\nSENHA=segredo\r\nFROM=Loja\r\n";

std::string Failed(std::u16string_view text) { return wine_host::Utf8(u"regSMS.Mivora: " + std::u16string(text)); }

class HttpsThroughDll : public ::testing::Test {
 protected:
  void SetUp() override {
    tls_front::SetFrontMode("valid");
    harness.WriteIni(kIni);
  }

  // One call through the front in `mode` against one script.
  send_cases::Outcome Send(std::string_view mode, const Script& script) {
    tls_front::SetFrontMode(mode);
    harness.Gateway().Clear();
    harness.Gateway().Push(script);
    return harness.Send(kNumero, u"oi");
  }

  wine_host::WineHarness harness;
};

TEST_F(HttpsThroughDll, RequestBytesInsideTls) { send_cases::CheckRequests(harness); }
TEST_F(HttpsThroughDll, RepliesInsideTls) { send_cases::CheckReplies(harness); }

TEST_F(HttpsThroughDll, BrokenServersEndBeforeTheRequest) {
  for (const tls_cases::RefusedServer& server : tls_cases::kRefusedServers) {
    SCOPED_TRACE(std::string(server.mode));
    const send_cases::Outcome outcome = Send(server.mode, Script::Http("200 OK", "12345"));
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(wine_host::Utf8(outcome.text), Failed(server.text));
    EXPECT_TRUE(harness.Gateway().Requests().empty());
  }
  SCOPED_TRACE("then a good server again");
  const send_cases::Outcome outcome = Send("valid", Script::Http("200 OK", "12345"));
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(wine_host::Utf8(outcome.text), "12345");
}

TEST_F(HttpsThroughDll, HostileRepliesInsideTls) {
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  struct Case {
    const char* name;
    Script script;
    std::u16string text;
  };
  const Case cases[] = {
      {"closed before any reply", Script().Close(), u"Connection Closed Gracefully."},
      {"closed inside a chunk", Script::Reply(ok + "Transfer-Encoding: chunked\r\n\r\n5\r\n12"),
       u"Connection Closed Gracefully."},
      {"over-long status line", Script::Reply("HTTP/1.1 200 " + std::string(17000, 'a') + "\r\n\r\n"),
       u"Max line length exceeded."},
      {"endless header lines", Script().Send(ok).Repeat("X-C: d\r\n"), u"Max header count exceeded."},
      {"endless body", Script().Send(ok + "\r\n").Repeat("0123456789"), u"Max body size exceeded."},
      {"bad chunk size", Script::Reply(ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n"), u"Invalid chunk size."},
      {"never answers", Script().Hang(), u"Read timed out."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const send_cases::Outcome outcome = Send("valid", c.script);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(wine_host::Utf8(outcome.text), Failed(c.text));
    EXPECT_EQ(harness.Gateway().Requests().size(), 1u);
  }
}

}  // namespace
