#pragma once
// Replies inside TLS, from a good server (the front's mode "valid"): the reply
// handling of plain HTTP, whole and broken, must hold unchanged inside the session.
// One table, run natively (OpenSSL, TlsClientTest.cpp) and through both DLLs under
// Wine (Schannel, WineHttpsTest.cpp). No text means result 1 with `body`.
#include <string>
#include <string_view>
#include <vector>

#include "fake_gateway/Script.h"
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

// The text of a reply that ends only by the read timeout; a run sets a short one.
inline constexpr std::u16string_view kReadTimedOut = u"Read timed out.";

inline std::vector<ReplyCase> RepliesInsideTls() {
  using fake_gateway::Script;
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  const std::u16string_view closed = u"Connection Closed Gracefully.";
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
       u"Max line length exceeded.", ""},
      {"over-long header line",
       Script::Reply(ok + "X-Long: " + std::string(http::kMaxLineLength + 616, 'b') + "\r\n\r\n"),
       u"Max line length exceeded.", ""},
      {"endless header lines", Script().Send(ok).Repeat("X-C: d\r\n"), u"Max header count exceeded.", ""},
      {"endless body", Script().Send(ok + "\r\n").Repeat("0123456789"), u"Max body size exceeded.", ""},
      {"bad chunk size", Script::Reply(ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n"), u"Invalid chunk size.", ""},
      {"reset", Script().Reset(), u"Socket Error # 10054\r\nConnection reset by peer.", "", true},
      {"never answers", Script().Hang(), kReadTimedOut, ""},
  };
}

}  // namespace tls_cases
