// HTTPS through the real Mivora.dll under Wine, built for https to localhost: its
// Schannel session to the TLS test gateway, which relays to the fake gateway. The
// send cases of plain HTTP run unchanged inside TLS (same request bytes, same reply
// handling); each broken server ends the call with its text and no request sent.
// The test CA is trusted in this Wine prefix only while the tests run (trust_test_ca).
#include <gtest/gtest.h>
#include <windows.h>

#include <psapi.h>  // needs windows.h first

#include <cstdio>
#include <string>

#include "cases/SendCases.h"
#include "harness/wine/WineHarness.h"
#include "http/Limits.h"
#include "tls/FrontControl.h"
#include "tls/TlsCases.h"
#include "tls/TlsReplyCases.h"

namespace {

using fake_gateway::Script;

constexpr std::u16string_view kNumber = u"1198765432";
const std::string kIni = "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=loja1\r\nSENHA=segredo\r\nFROM=Loja\r\n";
// The built-in endpoint still, with a read timeout short beside the build's.
const std::string kShortReadTimeoutIni = kIni + "[CONEXAO]\r\nTIMEOUT_RESPOSTA=300\r\n";

std::size_t WorkingSet() {
  PROCESS_MEMORY_COUNTERS counters{};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.WorkingSetSize;
}

std::string Failed(std::u16string_view text) { return wine_host::Utf8(fixtures::Failed(text)); }

class HttpsThroughDll : public ::testing::Test {
 protected:
  void SetUp() override {
    tls_front::SetFrontMode("valid");
    harness.WriteIni(kIni);
  }

  // One call through the front in `mode` against one script.
  cases::Outcome Send(std::string_view mode, const Script& script) {
    tls_front::SetFrontMode(mode);
    harness.Gateway().Clear();
    harness.Gateway().Push(script);
    return harness.Send(kNumber, u"oi");
  }

  wine_host::WineHarness harness{wine_host::WineHarness::Reach::kTheBuiltInEndpoint};
};

TEST_F(HttpsThroughDll, RequestBytesInsideTls) { cases::CheckRequests(harness); }
TEST_F(HttpsThroughDll, RepliesInsideTls) { cases::CheckReplies(harness); }

TEST_F(HttpsThroughDll, BrokenServersEndBeforeTheRequest) {
  for (const tls_cases::RefusedServer& server : tls_cases::kRefusedServers) {
    SCOPED_TRACE(std::string(server.mode));
    const cases::Outcome outcome = Send(server.mode, Script::Http("200 OK", "12345"));
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(wine_host::Utf8(outcome.text), Failed(server.text));
    EXPECT_TRUE(harness.Gateway().Requests().empty());
  }
  SCOPED_TRACE("then a good server again");
  const cases::Outcome outcome = Send("valid", Script::Http("200 OK", "12345"));
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(wine_host::Utf8(outcome.text), "12345");
}

std::string Expected(std::u16string_view text, std::string_view body) {
  return text.empty() ? std::string(body) : Failed(text);
}

// The shared table of replies inside TLS (TlsReplyCases.h), also run natively. A
// reply that ends only by the read timeout gets a short one through [CONEXAO].
TEST_F(HttpsThroughDll, RepliesInsideTlsAsOverPlainHttp) {
  for (const tls_cases::ReplyCase& c : tls_cases::RepliesInsideTls()) {
    if (c.nativeOnly) continue;
    SCOPED_TRACE(c.name);
    harness.WriteIni(c.text == fixtures::kReadTimedOut ? kShortReadTimeoutIni : kIni);
    const cases::Outcome outcome = Send("valid", c.script);
    EXPECT_EQ(outcome.result, c.text.empty() ? 1 : 0);
    EXPECT_EQ(wine_host::Utf8(outcome.text), Expected(c.text, c.body));
    EXPECT_EQ(harness.Gateway().Requests().size(), 1u);
  }
  harness.WriteIni(kIni);
}

// The same certificates give the same verdicts as natively, SERVIDOR naming the
// gateway by each case's host.
TEST_F(HttpsThroughDll, OneNameAndKeyPolicy) {
  for (const tls_cases::NamedServer& server : tls_cases::kNamedServers) {
    SCOPED_TRACE(std::string(server.mode) + " for " + std::string(server.host));
    harness.WriteIni(kIni + "[CONEXAO]\r\nSERVIDOR=https://" + std::string(server.host) + ":" +
                     std::to_string(MIVORA_TLS_TEST_PORT) + "\r\n");
    const cases::Outcome outcome = Send(server.mode, Script::Http("200 OK", "12345"));
    EXPECT_EQ(outcome.result, server.text.empty() ? 1 : 0);
    EXPECT_EQ(wine_host::Utf8(outcome.text), Expected(server.text, "12345"));
    EXPECT_EQ(harness.Gateway().Requests().size(), server.text.empty() ? 1u : 0u);
  }
}

TEST_F(HttpsThroughDll, StreamEndsAfterTheHandshake) {
  for (const tls_cases::StreamCase& c : tls_cases::kStreamCases) {
    SCOPED_TRACE(c.name);
    const std::u16string_view text = c.wineText.empty() ? c.text : c.wineText;
    // One that ends only by the read timeout under Wine gets a short one through [CONEXAO].
    harness.WriteIni(text == fixtures::kReadTimedOut ? kShortReadTimeoutIni : kIni);
    const cases::Outcome outcome = Send(c.mode, Script::Reply(std::string(c.reply)));
    EXPECT_EQ(outcome.result, text.empty() ? 1 : 0);
    EXPECT_EQ(wine_host::Utf8(outcome.text), Expected(text, c.body));
    EXPECT_EQ(harness.Gateway().Requests().size(), 1u);
  }
  harness.WriteIni(kIni);
}

// What the front saw of the session: the server name sent (none for an address) and
// the client's closing alert after the reply.
TEST_F(HttpsThroughDll, ServerNameAndClosingAlert) {
  const struct {
    const char* host;
    const char* mode;
    const char* seen;
  } cases[] = {{"localhost", "valid", "alert localhost"},
               {"127.0.0.1", "valid", "alert "},
               {"127.0.1", "wildcard", "alert 127.0.1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    harness.WriteIni(kIni + "[CONEXAO]\r\nSERVIDOR=https://" + std::string(c.host) + ":" +
                     std::to_string(MIVORA_TLS_TEST_PORT) + "\r\n");
    tls_front::SetFrontMode(c.mode);
    tls_front::ForgetFinishedSessions();
    harness.Gateway().Clear();
    harness.Gateway().Push(Script::Http("200 OK", "12345"));
    const cases::Outcome outcome = harness.Send(kNumber, u"oi");
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(tls_front::NextFinishedSession(), c.seen);
  }
}

// Every session gives back its Schannel context, credentials and certificates: many
// calls keep the working set flat. (Wine 8 counts no handles: GetProcessHandleCount
// gives 0.)
TEST_F(HttpsThroughDll, ManyCallsHoldNothing) {
  constexpr int kCalls = 1000;
  constexpr int kWarmUp = kCalls / 10;
  constexpr std::size_t kMaxGrowth = 4u << 20;  // a context kept per call would be many times this
  harness.Gateway().Clear();
  harness.Gateway().SetDefault(Script::Http("200 OK", "48151623"));
  std::size_t memoryAfterWarmUp = 0;
  int wrong = 0;
  for (int i = 1; i <= kCalls; ++i) {
    const cases::Outcome outcome = harness.Send(kNumber, u"Pedido 4711 enviado hoje");
    if (outcome.result != 1 || outcome.text != u"48151623") ++wrong;
    if (i % 200 == 0) harness.Gateway().Clear();  // the gateway's own records of the requests
    if (i == kWarmUp) memoryAfterWarmUp = WorkingSet();
  }
  const std::size_t memoryAtEnd = WorkingSet();
  std::printf("  working set: %zu KiB after %d calls, %zu KiB after %d calls\n", memoryAfterWarmUp / 1024, kWarmUp,
              memoryAtEnd / 1024, kCalls);
  EXPECT_EQ(wrong, 0);
  EXPECT_LT(memoryAtEnd, memoryAfterWarmUp + kMaxGrowth);
  harness.Gateway().SetDefault(Script::Http("599 No script", ""));
}

}  // namespace
