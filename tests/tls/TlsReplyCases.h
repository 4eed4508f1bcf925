#pragma once
// Replies inside TLS, from a good server (the front's mode "valid"): the reply
// handling of plain HTTP, whole and broken, must hold unchanged inside the session.
// One table, run natively (OpenSSL, TlsClientTest.cpp) and through both DLLs under
// Wine (Schannel, WineHttpsTest.cpp). No text means result 1 with `body`; a row
// that ends only by the read timeout (fixtures::kReadTimedOut) gets a short one.
#include <string>
#include <string_view>
#include <vector>

#include "fake_gateway/Script.h"
#include "fixtures/Fixtures.h"
#include "http/Limits.h"

namespace tls_cases {

struct ReplyCase {
  const char* name;
  fake_gateway::Script script;
  std::u16string_view text;
  std::string body;
  // Only natively: under Wine a reset that comes while the reply is awaited reads as
  // a close now and then (the hostile-gateway cases record the same).
  bool nativeOnly = false;
};

inline std::vector<ReplyCase> RepliesInsideTls() {
  using fake_gateway::Script;
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  const std::u16string_view closed = fixtures::kClosedGracefully;
  return {
      {"chunked", Script::Reply(ok + "Transfer-Encoding: chunked\r\n\r\n3\r\n123\r\n2\r\n45\r\n0\r\n\r\n"), u"",
       "12345"},
      {"close-delimited", Script::Reply(ok + "\r\n12345\r\n"), u"", "12345\r\n"},
      {"404", Script::Http("404 Not Found", "<html>no</html>"), u"HTTP/1.1 404 Not Found", ""},
      {"closed before any reply", Script().Close(), closed, ""},
      {"closed inside the headers", Script::Reply(ok + "Content-Length: 5\r\n"), closed, ""},
      {"closed inside a chunk", Script::Reply(ok + "Transfer-Encoding: chunked\r\n\r\n5\r\n12"), closed, ""},
      {"over-long status line",
       Script::Reply("HTTP/1.1 200 " + std::string(http::kMaxLineLength + 616, 'a') + "\r\n\r\n"),
       fixtures::kMaxLineLength, ""},
      {"over-long header line",
       Script::Reply(ok + "X-Long: " + std::string(http::kMaxLineLength + 616, 'b') + "\r\n\r\n"),
       fixtures::kMaxLineLength, ""},
      {"endless header lines", Script().Send(ok).Repeat("X-C: d\r\n"), fixtures::kMaxHeaderCount, ""},
      {"endless body", Script().Send(ok + "\r\n").Repeat("0123456789"), fixtures::kMaxBodySize, ""},
      {"bad chunk size", Script::Reply(ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n"), fixtures::kInvalidChunkSize,
       ""},
      {"reset", Script().Reset(), fixtures::kResetByPeer, "", true},
      {"never answers", Script().Hang(), fixtures::kReadTimedOut, ""},
  };
}

}  // namespace tls_cases
