// The client on its own, with an endpoint of the test's choosing: a host name is
// resolved (localhost, from the hosts file) and the port never shows in the request.
#include <gtest/gtest.h>

#include "fake_gateway/FakeGateway.h"
#include "http/HttpClient.h"

using fake_gateway::Script;

TEST(HttpClient, ResolvesTheNameAndKeepsThePortOutOfTheHead) {
  fake_gateway::FakeGateway gateway(0);
  gateway.Push(Script::Http("200 OK", "4711"));
  const http::Endpoint endpoint{"localhost", gateway.port(), 2000, 3000};
  {
    http::HttpClient client(endpoint);
    EXPECT_EQ(client.Get("/api/Mivora/?a=1"), u"4711");
  }
  ASSERT_EQ(gateway.Requests().size(), 1u);
  EXPECT_EQ(gateway.Requests()[0],
            "GET /api/Mivora/?a=1 HTTP/1.1\r\nHost: localhost\r\nAccept: text/html, */*\r\n"
            "Accept-Encoding: identity\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n\r\n");
}
