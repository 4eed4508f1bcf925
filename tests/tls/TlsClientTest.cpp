// The HTTP client over TLS (OpenSSL here) against the TLS test gateway in front of the
// in-process fake gateway: the same request bytes as over plain HTTP, the same reply
// handling, and every broken server ending before a request byte is sent. The test
// CA is trusted through SSL_CERT_FILE, set for this program only.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fake_gateway/FakeGateway.h"
#include "http/Failure.h"
#include "http/HttpClient.h"
#include "http/Limits.h"
#include "text/Charsets.h"
#include "tls/TlsCases.h"
#include "tls/TlsFront.h"
#include "tls/TlsReplyCases.h"

namespace {

using fake_gateway::Script;

const std::string kTarget = "/api/Mivora/?usuario=loja1&senha=segredo&de=Loja&para=1198765432&texto=oi";

class HttpsClient : public ::testing::Test {
 protected:
  http::Endpoint Endpoint(http::Scheme scheme, std::string_view host) const {
    return {std::string(host), scheme == http::Scheme::kHttps ? kTlsPort : gateway.port(), 2000, 3000, scheme};
  }

  // The reply body, or the failure text.
  std::string Get(http::Scheme scheme, const std::string& target = kTarget, std::string_view host = "localhost") {
    // Each call makes its own client. Failures come back as text with a prefix, so one string
    // comparison covers both outcomes and a failure cannot pass for a body.
    const http::Endpoint endpoint = Endpoint(scheme, host);
    try {
      http::HttpClient client(endpoint);
      return text::EncodeUtf8(client.Get(target));
    } catch (const http::Failure& failure) {
      return "failure: " + text::EncodeUtf8(failure.message());
    }
  }

  // Sets the front's mode, drops finished sessions and gateway leftovers from earlier calls, then
  // queues one script and makes the call. The clearing has to come first: the tests loop over many
  // cases and then count the requests, or take the next finished session, as belonging to this
  // call alone.
  std::string Expect(std::string_view mode, const Script& script, std::string_view host = "localhost") {
    tls_front::Mode m;
    EXPECT_TRUE(tls_front::ParseMode(mode, m)) << mode;
    front.SetMode(m);
    front.ForgetFinished();
    gateway.Clear();
    gateway.Push(script);
    return Get(http::Scheme::kHttps, kTarget, host);
  }

  static constexpr std::uint16_t kTlsPort = MIVORA_TLS_TEST_PORT;
  fake_gateway::FakeGateway gateway{0};
  tls_front::TlsFront front{kTlsPort, gateway.port(), MIVORA_TLS_TEST_CERTS};
};

// Calls Get directly, because Expect would clear the gateway and lose the plain request that the
// TLS one is compared with.
TEST_F(HttpsClient, SameRequestBytesAsPlainHttp) {
  gateway.Push(Script::Http("200 OK", "12345"));
  EXPECT_EQ(Get(http::Scheme::kHttp), "12345");
  gateway.Push(Script::Http("200 OK", "12345"));
  EXPECT_EQ(Get(http::Scheme::kHttps), "12345");
  const std::vector<std::string> requests = gateway.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The requests are logged in order of arrival, so the first is the plain one. The literal below
  // then pins the bytes themselves, since two equal requests could both be wrong.
  EXPECT_EQ(requests[1], requests[0]);
  EXPECT_EQ(requests[1],
            "GET /api/Mivora/?usuario=loja1&senha=segredo&de=Loja&para=1198765432&texto=oi HTTP/1.1\r\n"
            "Host: localhost\r\nAccept: text/html, */*\r\nAccept-Encoding: identity\r\n"
            "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n\r\n");
}

TEST_F(HttpsClient, BrokenServersEndBeforeTheRequest) {
  // The queued script is not used when the handshake fails, which is why the next Expect has to
  // clear it before it queues its own.
  for (const tls_cases::RefusedServer& server : tls_cases::kRefusedServers) {
    SCOPED_TRACE(server.mode);
    EXPECT_EQ(Expect(server.mode, Script::Http("200 OK", "12345")), "failure: " + text::EncodeUtf8(server.text));
    EXPECT_TRUE(gateway.Requests().empty());
  }
  // And the next call over a good session goes through.
  EXPECT_EQ(Expect("valid", Script::Http("200 OK", "12345")), "12345");
}

// The shared table of replies inside TLS (TlsReplyCases.h), also run through the DLLs.
TEST_F(HttpsClient, RepliesInsideTlsAsOverPlainHttp) {
  for (const tls_cases::ReplyCase& c : tls_cases::RepliesInsideTls()) {
    SCOPED_TRACE(c.name);
    const std::string expected = c.text.empty() ? c.body : "failure: " + text::EncodeUtf8(c.text);
    EXPECT_EQ(Expect("valid", c.script), expected);
    EXPECT_EQ(gateway.Requests().size(), 1u);
  }
}

}  // namespace

namespace {

// Turns a table row into what Get returns: an empty text means success with the body, anything
// else the prefixed failure.
std::string Outcome(std::u16string_view text, std::string_view body) {
  return text.empty() ? std::string(body) : "failure: " + text::EncodeUtf8(text);
}

TEST_F(HttpsClient, OneNameAndKeyPolicy) {
  for (const tls_cases::NamedServer& server : tls_cases::kNamedServers) {
    SCOPED_TRACE(std::string(server.mode) + " for " + std::string(server.host));
    // The host from the table goes into the client, so the certificate is checked against that
    // spelling while the connection still reaches the local front.
    EXPECT_EQ(Expect(server.mode, Script::Http("200 OK", "12345"), server.host), Outcome(server.text, "12345"));
    // Refused: not a byte of the request; accepted: the request inside TLS.
    EXPECT_EQ(gateway.Requests().size(), server.text.empty() ? 1u : 0u);
  }
}

// A real address must not be sent as a server name, while "127.0.1" has only three parts and
// counts as a name.
TEST_F(HttpsClient, ServerNameOnlyForNames) {
  const struct {
    const char* host;
    const char* sent;
  } cases[] = {{"localhost", "localhost"}, {"127.0.0.1", ""}, {"127.0.1", "127.0.1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    // The short spelling needs the wildcard certificate for *.0.1, and the other two are covered
    // by the valid one. Building a std::string makes this a comparison of the text and not of two
    // pointers.
    EXPECT_EQ(Expect(c.host == std::string("127.0.1") ? "wildcard" : "valid", Script::Http("200 OK", "12345"), c.host),
              "12345");
    const std::optional<tls_front::Finished> seen = front.NextFinished();
    // Stops the test here when no session was seen, since the next line reads the value.
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->serverName, c.sent);
  }
}

TEST_F(HttpsClient, StreamEndsAfterTheHandshake) {
  for (const tls_cases::StreamCase& c : tls_cases::kStreamCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Expect(c.mode, Script::Reply(std::string(c.reply))), Outcome(c.text, c.body));
    // The handshake was good in each of these cases, so the request arrives even when the reply is
    // then refused as cut.
    EXPECT_EQ(gateway.Requests().size(), 1u);
  }
  // TLS 1.3 only (the Windows build's Wine has none): the server updates its keys and
  // asks for the client's before each piece of the reply.
  for (const std::string_view reply : {tls_cases::kSized, tls_cases::kToTheClose}) {
    SCOPED_TRACE(reply);
    // Both ways of ending a body must survive the key updates, the counted one and the one that
    // runs to the close.
    EXPECT_EQ(Expect("key-update", Script::Reply(std::string(reply))), "12345");
  }
}

// The client has to say goodbye properly whether the reply ended by its length, by the server's
// close or with an error status.
TEST_F(HttpsClient, ClosingAlertAfterTheReply) {
  const struct {
    const char* name;
    Script script;
    std::string outcome;
  } cases[] = {
      {"Content-Length", Script::Http("200 OK", "12345"), "12345"},
      {"to the close", Script::Reply(std::string(tls_cases::kToTheClose)), "12345"},
      {"an error status", Script::Http("503 Service Unavailable", "busy"), "failure: HTTP/1.1 503 Service Unavailable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Expect("valid", c.script), c.outcome);
    // Expect dropped the older sessions before its call, so the next finished one is the session
    // just made.
    const std::optional<tls_front::Finished> seen = front.NextFinished();
    ASSERT_TRUE(seen.has_value());
    EXPECT_TRUE(seen->closingAlert);
  }
}

// Calls on many threads at once over the one verification store of the process,
// each with its own reply.
TEST_F(HttpsClient, ThreadsShareOneVerificationStore) {
  // Eight threads with five calls each make 40 requests, and the thread and call numbers in the
  // text make each query unique.
  constexpr int kThreads = 8;
  constexpr int kCalls = 5;
  // Queued scripts could not be matched to threads that arrive in any order, so the gateway echoes
  // the query and each thread can recognize its own reply.
  gateway.SetDefault(Script().Echo());
  // Atomic, because the threads add to it at the same time. The test checks the total once, after
  // they have ended.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value, as the loop changes it while the thread runs. The
    // rest is captured by reference and stays alive until the join below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCalls; ++i) {
        const std::string query =
            "usuario=loja1&senha=segredo&de=Loja&para=1198765432&texto=t" + std::to_string(t) + "c" + std::to_string(i);
        if (Get(http::Scheme::kHttps, "/api/Mivora/?" + query) != query) ++wrong;
      }
    });
  }
  // The count may be read only after this, and a std::thread destroyed without a join would end
  // the program.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  gateway.SetDefault(Script::Http("599 No script", ""));
}

}  // namespace
