// A reply body framed by Content-Length or by the close, on bytes alone: every case
// is fed whole, in 7-byte pieces and one byte at a time (reply_tests::ExpectReply).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "http/Failure.h"
#include "http/Limits.h"
#include "http/ReplyParser.h"
#include "unit/ReplyOutcome.h"

using namespace http;
using reply_tests::ExpectAll;
using reply_tests::ExpectReply;
using reply_tests::kOk;
using reply_tests::Outcome;

namespace {

const std::string kConflict = "failure: Conflicting Content-Length.";

}  // namespace

namespace {

// Hands out its bytes, then behaves as told: report the close once and fail the
// test if asked again, or raise a failure as a socket would.
class ScriptedSource : public ByteSource {
 public:
  ScriptedSource(std::string bytes, std::optional<Failure> failure)
      : bytes_(std::move(bytes)), failure_(std::move(failure)) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    if (!bytes_.empty()) {
      const std::size_t n = std::min(size, bytes_.size());
      bytes_.copy(buffer, n);
      bytes_.erase(0, n);
      return n;
    }
    if (failure_) throw *failure_;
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

TEST(ReadReply, ContentLengthFramesTheBody) {
  ExpectAll({
      {"Content-Length", kOk + "Content-Length: 5\r\n\r\n12345", "12345"},
      {"Content-Length cuts the rest", kOk + "content-length:3\r\n\r\n12345", "123"},
      {"closed short of Content-Length", kOk + "Content-Length: 9\r\n\r\n12345",
       "failure: Connection Closed Gracefully."},
      {"invalid Content-Length: up to the close", kOk + "Content-Length: 5x\r\n\r\n1234567", "1234567"},
      {"close-delimited keeps breaks", kOk + "\r\n 12\r\n34 \n", " 12\r\n34 \n"},
  });
}

TEST(ReadReplyFraming, ContentLengthFieldsMustAgree) {
  ExpectAll({
      {"3 then 5", kOk + "Content-Length: 3\r\nContent-Length: 5\r\n\r\n12345", kConflict},
      {"5 then 3", kOk + "Content-Length: 5\r\nContent-Length: 3\r\n\r\n12345", kConflict},
      {"list of different values", kOk + "Content-Length: 5, 3\r\n\r\n12345", kConflict},
      {"a number and a non-number", kOk + "Content-Length: 5\r\nContent-Length: 5x\r\n\r\n12345", kConflict},
      {"equal fields are one length", kOk + "Content-Length: 5\r\ncontent-length: 5\r\n\r\n1234567", "12345"},
      {"a list of equal values", kOk + "Content-Length: 5, 5\r\n\r\n1234567", "12345"},
      {"lists and fields together", kOk + "Content-Length: 5,5 ,\t5\r\nContent-Length: 5\r\n\r\n1234567", "12345"},
      {"an empty field says nothing", kOk + "Content-Length:\r\nContent-Length: 3\r\n\r\n12345", "123"},
      {"chunked decides, lengths unused",
       kOk + "Content-Length: 1\r\nContent-Length: 9\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n", "ab"},
      {"a failure by status still says its status",
       "HTTP/1.1 404 Not Found\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nno", "failure: HTTP/1.1 404 Not Found"},
  });
}

TEST(ReadReply, SourceFailuresPassThroughAndTheCloseIsFinal) {
  ScriptedSource timesOut(kOk + "Content-Length: 9\r\n\r\n12", Failure(Reason::kReadTimeout));
  EXPECT_EQ(Outcome(timesOut), "failure: Read timed out.");
  ScriptedSource reset("HTTP/1.1 20", Failure::Socket(10054));
  EXPECT_EQ(Outcome(reset), "failure: Socket Error # 10054\r\nConnection reset by peer.");
  ScriptedSource statusWins("HTTP/1.1 404 Not Found\r\n\r\npartial", Failure(Reason::kReadTimeout));
  EXPECT_EQ(Outcome(statusWins), "failure: HTTP/1.1 404 Not Found");
  for (const std::string& bytes : {kOk + "\r\nbody", kOk + "Content-Length: 9\r\n\r\nshort", std::string("HTTP/1.1")}) {
    ScriptedSource closes(bytes, std::nullopt);
    Outcome(closes);
  }
}
