// The reply parser on bytes alone: every case is fed whole, in 7-byte pieces and
// one byte at a time, and must give the same text or the same failure. The limits
// are in HttpReplyLimitsTest.cpp.
#include <gtest/gtest.h>

#include <optional>

#include "http/Failure.h"
#include "http/Limits.h"
#include "http/ReplyParser.h"
#include "unit/ReplyOutcome.h"

using namespace http;
using reply_tests::ExpectReply;
using reply_tests::kOk;
using reply_tests::Outcome;

TEST(ReadReply, FramingAndHeaders) {
  const struct {
    const char* name;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"Content-Length", kOk + "Content-Length: 5\r\n\r\n12345", "12345"},
      {"Content-Length cuts the rest", kOk + "content-length:3\r\n\r\n12345", "123"},
      {"closed short of Content-Length", kOk + "Content-Length: 9\r\n\r\n12345",
       "failure: Connection Closed Gracefully."},
      {"invalid Content-Length: up to the close", kOk + "Content-Length: 5x\r\n\r\n1234567", "1234567"},
      {"close-delimited keeps breaks", kOk + "\r\n 12\r\n34 \n", " 12\r\n34 \n"},
      {"LF-only lines", "HTTP/1.1 200 OK\nContent-Length: 3\n\nabc", "abc"},
      {"chunked", kOk + "Transfer-Encoding: chunked\r\n\r\n3\r\n123\r\nA;name=v\r\n4567890123\r\n0\r\n\r\n",
       "1234567890123"},
      {"chunked among codings, trailers", kOk + "Transfer-Encoding: gzip, CHUNKED\r\n\r\n2\r\nab\r\n0\r\nT: 1\r\n\r\n",
       "ab"},
      {"chunked wins over Content-Length",
       kOk + "Content-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n", "ab"},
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
      {"empty Location is none", kOk + "Location:   \r\nContent-Length: 2\r\n\r\nid", "id"},
      {"folded header", kOk + "Content-Type: text/plain;\r\n\tcharset=utf-8\r\n\r\n\xC3\xA9", "é"},
      {"line without colon ignored", kOk + "garbage\r\nContent-Length: 1\r\n\r\nz", "z"},
      // A folded line continues the field just before it, never an earlier one.
      {"folded other field", kOk + "Content-Length: 2\r\nX-Note: a\r\n 9\r\n\r\nab", "ab"},
      {"folded after a line without colon", kOk + "Content-Length: 1\r\ngarbage\r\n 2\r\n\r\n123", "123"},
      {"names of the same length", kOk + "Content-Lengt: 1\r\nContent-Lengthx: 1\r\nLocatio: /x\r\n\r\n12", "12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectReply(c.bytes, c.expected);
  }
}

TEST(ReadReply, CharsetOfContentType) {
  const struct {
    std::string contentType;
    std::string body;
    std::string expected;
  } cases[] = {
      {"text/plain; charset=UTF-8", "\xC3\xA9\xF0\x9F\x98\x80", "é😀"},
      {"text/plain; charset=\"utf-8\"", "\xC3\xA9", "é"},
      {"text/plain;CHARSET = utf-8 ;format=flowed", "\xC3\xA9", "é"},
      {"text/plain; charset=utf-8", "\xFF", "\xEF\xBF\xBD"},  // invalid UTF-8: U+FFFD
      {"text/plain; charset=utf-8", "\xEF\xBB\xBFid", "id"},  // the byte-order mark is not the reply's
      {"text/plain", "\xC3\xA9", "Ã©"},
      {"text/plain; charset=utf8", "\xC3\xA9", "Ã©"},
      {"text/plain; charset=latin1", "\xE9\x80", "é\xC2\x80"},
      {"text/plain; charset=ISO_8859-1:1987", "\xE9", "é"},
      {"text/plain; charset=windows-1252", "\x80\x9F", "€Ÿ"},
      {"text/plain; charset=US-ASCII", "\x80", "€"},
      {"text/plain; charset=ANSI_X3.4-1968", "\x80", "€"},
      {"text/plain; charset=koi8-r", "\xE9", "И"},  // by the system's converter
      {"text/plain; charset=x-unknown", "\xE9", "é"},
      {"charset=utf-8", "\xC3\xA9", "Ã©"},  // no parameter without a media type before it
      {"text/plain; format=flowed;\t CharSet=utf-8 ", "\xC3\xA9", "é"},
      {"text/plain; charset\x1Dutf-8", "\xC3\xA9", "Ã©"},  // one byte short of "charset=" in another case
      {"text/plain; charse=utf-8; charset", "\xC3\xA9", "Ã©"},
      {"text/plain; charsets=utf-8", "\xC3\xA9", "Ã©"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contentType);
    ExpectReply(kOk + "Content-Type: " + c.contentType + "\r\nContent-Length: " + std::to_string(c.body.size()) +
                    "\r\n\r\n" + c.body,
                c.expected);
  }
  ExpectReply(kOk + "Content-Length: 1\r\n\r\n\xE9", "é");  // no Content-Type at all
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

namespace {

// Hands out its bytes, then behaves as told: report the close once and fail the
// test if asked again, or raise a failure as a socket would.
class ScriptedSource : public ByteSource {
 public:
  // With nullopt for the failure, the source ends in a close instead of an exception.
  ScriptedSource(std::string bytes, std::optional<Failure> failure)
      : bytes_(std::move(bytes)), failure_(std::move(failure)) {}
  // Data and ending never come in the same call: the failure or the close is reached only once
  // bytes_ is empty. A return of 0 means the close.
  std::size_t Read(char* buffer, std::size_t size) override {
    if (!bytes_.empty()) {
      const std::size_t n = std::min(size, bytes_.size());
      bytes_.copy(buffer, n);
      bytes_.erase(0, n);
      return n;
    }
    // Stays armed, so a further read throws again; closed_ matters only for sources without a
    // failure.
    if (failure_) throw *failure_;
    // A non-fatal check: the test is marked as failed, yet 0 is returned again and the parser can
    // still finish.
    EXPECT_FALSE(closed_) << "read again after the close";
    closed_ = true;
    return 0;
  }

 private:
  std::string bytes_;
  std::optional<Failure> failure_;
  bool closed_ = false;
};

}  // namespace

TEST(ReadReply, SourceFailuresPassThroughAndTheCloseIsFinal) {
  // Two of nine bytes arrive before the timeout. A close at this point would have given the short
  // body "12"; an exception must not be taken for one.
  ScriptedSource timesOut(kOk + "Content-Length: 9\r\n\r\n12", Failure(Reason::kReadTimeout));
  EXPECT_EQ(Outcome(timesOut), "failure: Read timed out.");
  // The stream breaks inside the status line, so there is no complete line to report and the
  // socket's own message comes through.
  ScriptedSource reset("HTTP/1.1 20", Failure::Socket(10054));
  EXPECT_EQ(Outcome(reset), "failure: Socket Error # 10054\r\nConnection reset by peer.");
  // No length is given, so the body is read on after "partial" and meets the timeout; by then the
  // status line is known and takes precedence.
  ScriptedSource statusWins("HTTP/1.1 404 Not Found\r\n\r\npartial", Failure(Reason::kReadTimeout));
  EXPECT_EQ(Outcome(statusWins), "failure: HTTP/1.1 404 Not Found");
  // The close comes in three different states: ending a body without a length, cutting an
  // announced one short, and inside the status line.
  for (const std::string& bytes : {kOk + "\r\nbody", kOk + "Content-Length: 9\r\n\r\nshort", std::string("HTTP/1.1")}) {
    ScriptedSource closes(bytes, std::nullopt);
    // The result is dropped on purpose; what is tested is the check inside Read that nothing is
    // read after the close.
    Outcome(closes);
  }
}
