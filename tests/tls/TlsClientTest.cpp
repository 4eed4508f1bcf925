// The HTTP client over TLS (OpenSSL here) against the TLS test gateway in front of the
// in-process fake gateway: the same request bytes as over plain HTTP, the same reply
// handling, and every broken server ending before a request byte is sent. The test
// CA is trusted through SSL_CERT_FILE, set for this program only.
#include <gtest/gtest.h>

#include <string>

#include "fake_gateway/FakeGateway.h"
#include "http/Failure.h"
#include "http/HttpClient.h"
#include "http/Limits.h"
#include "text/Charsets.h"
#include "tls/TlsCases.h"
#include "tls/TlsFront.h"

namespace {

using fake_gateway::Script;

const std::u16string kUrl =
    u"http://localhost/api/Mivora/?usuario=loja1&senha=segredo&de=Loja&para=1198765432&texto=oi";

class HttpsClient : public ::testing::Test {
 protected:
  http::Endpoint Endpoint(http::Scheme scheme) const {
    return {u"localhost", scheme == http::Scheme::kHttps ? kTlsPort : kGatewayPort, 2000, 3000, scheme};
  }

  // The reply body, or the failure text.
  std::string Get(http::Scheme scheme, const std::u16string& url = kUrl) {
    const http::Endpoint endpoint = Endpoint(scheme);
    try {
      http::HttpClient client(endpoint);
      return text::EncodeUtf8(client.Get(url));
    } catch (const http::Failure& failure) {
      return "failure: " + text::EncodeUtf8(failure.message());
    }
  }

  std::string Expect(std::string_view mode, const Script& script) {
    tls_front::Mode m;
    EXPECT_TRUE(tls_front::ParseMode(mode, m)) << mode;
    front.SetMode(m);
    gateway.Clear();
    gateway.Push(script);
    return Get(http::Scheme::kHttps);
  }

  static constexpr std::uint16_t kGatewayPort = MIVORA_GATEWAY_PORT;
  static constexpr std::uint16_t kTlsPort = MIVORA_TLS_TEST_PORT;
  fake_gateway::FakeGateway gateway{kGatewayPort};
  tls_front::TlsFront front{kTlsPort, kGatewayPort, MIVORA_TLS_TEST_CERTS};
};

TEST_F(HttpsClient, SameRequestBytesAsPlainHttp) {
  gateway.Push(Script::Http("200 OK", "12345"));
  EXPECT_EQ(Get(http::Scheme::kHttp), "12345");
  gateway.Push(Script::Http("200 OK", "12345"));
  EXPECT_EQ(Get(http::Scheme::kHttps), "12345");
  const std::vector<std::string> requests = gateway.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1], requests[0]);
  EXPECT_EQ(requests[1],
            "GET /api/Mivora/?usuario=loja1&senha=segredo&de=Loja&para=1198765432&texto=oi HTTP/1.1\r\n"
            "Host: localhost\r\nAccept: text/html, */*\r\nAccept-Encoding: identity\r\n"
            "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n\r\n");
}

TEST_F(HttpsClient, BrokenServersEndBeforeTheRequest) {
  for (const tls_cases::RefusedServer& server : tls_cases::kRefusedServers) {
    SCOPED_TRACE(server.mode);
    EXPECT_EQ(Expect(server.mode, Script::Http("200 OK", "12345")), "failure: " + text::EncodeUtf8(server.text));
    EXPECT_TRUE(gateway.Requests().empty());
  }
  // And the next call over a good session goes through.
  EXPECT_EQ(Expect("valid", Script::Http("200 OK", "12345")), "12345");
}

TEST_F(HttpsClient, RepliesInsideTlsAsOverPlainHttp) {
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  struct Case {
    const char* name;
    Script script;
    std::string outcome;
  };
  const Case cases[] = {
      {"chunked", Script::Reply(ok + "Transfer-Encoding: chunked\r\n\r\n3\r\n123\r\n2\r\n45\r\n0\r\n\r\n"), "12345"},
      {"close-delimited", Script::Reply(ok + "\r\n12345\r\n"), "12345\r\n"},
      {"404", Script::Http("404 Not Found", "<html>no</html>"), "failure: HTTP/1.1 404 Not Found"},
      {"closed before any reply", Script().Close(), "failure: Connection Closed Gracefully."},
      {"closed inside the headers", Script::Reply(ok + "Content-Length: 5\r\n"),
       "failure: Connection Closed Gracefully."},
      {"over-long header line",
       Script::Reply(ok + "X-Long: " + std::string(http::kMaxLineLength + 616, 'b') + "\r\n\r\n"),
       "failure: Max line length exceeded."},
      {"endless body", Script().Send(ok + "\r\n").Repeat("0123456789"), "failure: Max body size exceeded."},
      {"bad chunk size", Script::Reply(ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n"),
       "failure: Invalid chunk size."},
      {"reset", Script().Reset(), "failure: Socket Error # 10054\r\nConnection reset by peer."},
      {"never answers", Script().Hang(), "failure: Read timed out."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Expect("valid", c.script), c.outcome);
    EXPECT_EQ(gateway.Requests().size(), 1u);
  }
}

}  // namespace
