// The status line of a reply, on bytes alone: interim and bodiless replies, a
// failure by status, the code's digits, empty lines before it. Every case is fed
// whole, in 7-byte pieces and one byte at a time (reply_tests::ExpectReply).
#include <gtest/gtest.h>

#include <string>

#include "fixtures/Fixtures.h"
#include "http/Failure.h"
#include "http/Limits.h"
#include "http/ReplyParser.h"
#include "unit/ReplyOutcome.h"

using namespace http;
using fixtures::Repeat;
using reply_tests::ExpectAll;
using reply_tests::ExpectReply;
using reply_tests::kOk;

TEST(ReadReply, InterimAndBodilessReplies) {
  ExpectAll({
      {"interim 100s skipped",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\nX: y\r\n\r\n" + kOk + "Content-Length: 2\r\n\r\nok",
       "ok"},
      // Every 1xx but 101 is interim, its fields dropped (a Content-Length of an interim
      // reply says nothing of the final one).
      {"interim 102, 103 and 199 skipped",
       "HTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </s.css>; rel=preload\r\n"
       "Content-Length: 7\r\n\r\nHTTP/1.1 199 Odd\r\n\r\n" +
           kOk + "Content-Length: 2\r\n\r\nok",
       "ok"},
      {"interim then 101 fails by its status",
       "HTTP/1.1 103 Early Hints\r\n\r\nHTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\n\r\n" + kOk +
           "Content-Length: 2\r\n\r\nok",
       "failure: HTTP/1.1 101 Switching Protocols"},
      {"interim replies, then the close", "HTTP/1.1 103 Early Hints\r\n\r\n", "failure: Connection Closed Gracefully."},
      {"204 is empty", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n", ""},
      {"201 with Location", "HTTP/1.1 201 Created\r\nLocation: /x\r\nContent-Length: 2\r\n\r\nid", "id"},
  });
}

TEST(ReadReply, FailureByStatusIsTheStatusLineAsReceived) {
  const struct {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!", "HTTP/1.1 404 Not Found"},
      {"HTTP/1.0 500  Two  spaces \r\n\r\nbody", "HTTP/1.0 500  Two  spaces "},
      {"HTTP/1.1 302 Found\r\nLocation: http://x/\r\n\r\n", "HTTP/1.1 302 Found"},
      {"HTTP/1.1 200 OK\r\nLocation: /elsewhere\r\nContent-Length: 2\r\n\r\nid", "HTTP/1.1 200 OK"},
      {"HTTP/1.1 101 Switching Protocols\r\n\r\n", "HTTP/1.1 101 Switching Protocols"},
      {"HTTP/1.1 101 Switching Protocols\r\nContent-Length: 50\r\n\r\nshort", "HTTP/1.1 101 Switching Protocols"},
      {"HTTP/1.1 1000 Four digits\r\n\r\n", "HTTP/1.1 1000 Four digits"},
      {"HTTP/1.1 300 Multiple\r\n\r\n", "HTTP/1.1 300 Multiple"},
      {"HTTP/1.1 600 Beyond\r\n\r\n", "HTTP/1.1 600 Beyond"},
      {"HTTP/1.1 OK\r\n\r\n", "HTTP/1.1 OK"},
      {"HTTP/1.1 2OO OK\r\n\r\n", "HTTP/1.1 2OO OK"},
      {"HTTP/1.1  200 OK\r\n\r\n", "HTTP/1.1  200 OK"},              // the code follows the first space
      {"HTTP/1.1 0000000200 OK\r\n\r\n", "HTTP/1.1 0000000200 OK"},  // more than nine digits
      {"HTTP/1.1 \r\n\r\n", "HTTP/1.1 "},
      {"garbage\r\n\r\n", "garbage"},
      {"HTTP/1.1 404 N\xC3\xA3o\r\n\r\n", "HTTP/1.1 404 N??o"},
      // The body of a failure is read; when that goes wrong the status line still says more.
      {"HTTP/1.1 503 Busy\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", "HTTP/1.1 503 Busy"},
      {"HTTP/1.1 503 Busy\r\n\r\n" + std::string(kMaxBodyBytes + 1, 'x'), "HTTP/1.1 503 Busy"},
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 50\r\n\r\nshort", "HTTP/1.1 404 Not Found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    ExpectReply(c.bytes, "failure: " + c.expected);
  }
}

TEST(ReadReply, StatusCodeOfUpToNineDigitsToTheNextSpaceOrTheEnd) {
  ExpectReply("HTTP/1.1 000000200 OK\r\nContent-Length: 2\r\n\r\nid", "id");
  ExpectReply("HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nid", "id");
}

TEST(ReadReplyFraming, EmptyLinesBeforeAStatusLineAreSkipped) {
  const std::string tooMany = "failure: Max header count exceeded.";
  ExpectAll({
      {"one CR LF", "\r\n" + kOk + "Content-Length: 5\r\n\r\n12345", "12345"},
      {"LF, CR LF", "\n\r\n" + kOk + "Content-Length: 5\r\n\r\n12345", "12345"},
      {"after an interim reply", "HTTP/1.1 100 Continue\r\n\r\n\r\n\r\n" + kOk + "Content-Length: 5\r\n\r\n12345",
       "12345"},
      {"before a failure by status", "\r\nHTTP/1.1 404 Not Found\r\n\r\n", "failure: HTTP/1.1 404 Not Found"},
      {"nothing but empty lines", "\r\n\r\n", "failure: Connection Closed Gracefully."},
      {"then bytes without a line end", "\r\n\r\n12345", "failure: Connection Closed Gracefully."},
      {"then a line that is no status line", "\r\n\r\n12345\r\n\r\n", "failure: 12345"},
      // Each empty line is a head line: 99 and the status line are the limit of 100.
      {"99 empty lines", Repeat("\r\n", kMaxHeaderLines - 1) + kOk + "\r\n12345", "12345"},
      {"100 empty lines", Repeat("\r\n", kMaxHeaderLines) + kOk + "\r\n12345", tooMany},
      {"endless empty lines", Repeat("\r\n", 100000), tooMany},
  });
}
