// The reply parser's limits on bytes alone (see http/Limits.h): each limit
// exactly, and the endless streams of a hostile gateway, which must end at their
// limit after reading little more than it allows. In memory there is no clock, so
// nothing but a limit can end a stream here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fixtures/BytesSource.h"
#include "fixtures/Fixtures.h"
#include "http/Limits.h"
#include "http/ReplyParser.h"
#include "unit/ReplyOutcome.h"

using namespace http;
using fixtures::Repeat;
using reply_tests::ExpectReply;
using reply_tests::kOk;
using reply_tests::Outcome;

namespace {

// Lines within the line bound that fill the head bound in a few.
constexpr std::size_t kFullLine = kMaxLineLength - 384;

std::string Hex(std::size_t value) {
  char digits[20];
  std::snprintf(digits, sizeof digits, "%zX", value);
  return digits;
}

}  // namespace

TEST(ReadReply, BrokenRepliesAndLimitsExactly) {
  const std::string line16384 = "HTTP/1.1 200 " + std::string(kMaxLineLength - 13, 'a');
  const std::string oneTooMany = "failure: Max header count exceeded.";
  const struct {
    const char* name;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"nothing at all", "", "failure: Connection Closed Gracefully."},
      {"partial status line", "HTTP/1.1 200 OK", "failure: Connection Closed Gracefully."},
      {"no end of head", kOk + "Content-Length: 2\r\n", "failure: Connection Closed Gracefully."},
      {"inside chunk data", kOk + "Transfer-Encoding: chunked\r\n\r\n5\r\nab",
       "failure: Connection Closed Gracefully."},
      {"before the chunk's break", kOk + "Transfer-Encoding: chunked\r\n\r\n2\r\nab",
       "failure: Connection Closed Gracefully."},
      {"inside trailers", kOk + "Transfer-Encoding: chunked\r\n\r\n0\r\nT: 1\r\n",
       "failure: Connection Closed Gracefully."},
      {"bad chunk size", kOk + "Transfer-Encoding: chunked\r\n\r\n0x5\r\n", "failure: Invalid chunk size."},
      {"empty chunk size", kOk + "Transfer-Encoding: chunked\r\n\r\n\r\n", "failure: Invalid chunk size."},
      {"status line of 16384 bytes", line16384 + "\r\nContent-Length: 2\r\n\r\nok", "ok"},
      {"... of 16384 with LF only", line16384 + "\nContent-Length: 2\n\nok", "ok"},
      {"... of 16385", line16384 + "a\r\n\r\n", "failure: Max line length exceeded."},
      {"endless line", line16384 + std::string(50000, 'b'), "failure: Max line length exceeded."},
      {"header line of 16385", kOk + "X: " + std::string(kMaxLineLength - 2, 'h') + "\r\n\r\n",
       "failure: Max line length exceeded."},
      {"chunk-size line of 16385",
       kOk + "Transfer-Encoding: chunked\r\n\r\n" + std::string(kMaxLineLength + 1, '0') + "\r\n",
       "failure: Max line length exceeded."},
      {"100 head lines in all", kOk + Repeat("X: y\r\n", kMaxHeaderLines - 2) + "Content-Length: 2\r\n\r\nok", "ok"},
      {"101 head lines", kOk + Repeat("X: y\r\n", kMaxHeaderLines - 1) + "Content-Length: 2\r\n\r\nok", oneTooMany},
      {"interim replies count", Repeat("HTTP/1.1 100 Continue\r\n\r\n", kMaxHeaderLines) + kOk + "\r\nok", oneTooMany},
      {"interim replies of every kind count",
       Repeat("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 103 Early Hints\r\n\r\n",
              kMaxHeaderLines / 3 + 1) +
           kOk + "\r\nok",
       oneTooMany},
      {"trailers count",
       kOk + Repeat("X: y\r\n", kMaxHeaderLines / 2) + "Transfer-Encoding: chunked\r\n\r\n0\r\n" +
           Repeat("T: 1\r\n", kMaxHeaderLines / 2) + "\r\n",
       oneTooMany},
      {"head bytes",
       kOk + Repeat("X: " + std::string(kFullLine, 'h') + "\r\n", kMaxHeaderBytes / kFullLine + 1) + "\r\n",
       "failure: Max header size exceeded."},
      {"body of exactly the limit",
       kOk + "Content-Length: " + std::to_string(kMaxBodyBytes) + "\r\n\r\n" + std::string(kMaxBodyBytes, '1'),
       std::string(kMaxBodyBytes, '1')},
      {"announced body over the limit",
       kOk + "Content-Length: " + std::to_string(kMaxBodyBytes + 1) + "\r\n\r\n" + std::string(kMaxBodyBytes + 1, '1'),
       "failure: Max body size exceeded."},
      {"announced far over, sent short", kOk + "Content-Length: 99999999999999999999\r\n\r\n12345",
       "failure: Connection Closed Gracefully."},
      {"close-delimited over the limit", kOk + "\r\n" + std::string(kMaxBodyBytes + 1, '1'),
       "failure: Max body size exceeded."},
      {"chunked over the limit",
       kOk + "Transfer-Encoding: chunked\r\n\r\n" + Hex(kMaxBodyBytes) + "\r\n" + std::string(kMaxBodyBytes, '1') +
           "\r\n1\r\nx\r\n0\r\n\r\n",
       "failure: Max body size exceeded."},
      {"huge chunk size", kOk + "Transfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFFFFFF\r\n",
       "failure: Max body size exceeded."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.bytes.size() > 100000) {
      BytesSource source(c.bytes, 4096);  // the big ones once: one byte at a time is slow, not different
      EXPECT_EQ(Outcome(source), c.expected);
    } else {
      ExpectReply(c.bytes, c.expected);
    }
  }
}

namespace {

const std::string kChunked = kOk + "Transfer-Encoding: chunked\r\n\r\n";

// A hostile gateway's endless stream: the prefix, then the pattern over and over,
// as fast as the parser asks and at most `piece` bytes a read. Past kGiveUpBytes it
// fails the test and reports a close, so that a parser without a limit cannot hang.
class EndlessSource : public ByteSource {
 public:
  static constexpr std::uint64_t kGiveUpBytes = 64u << 20;

  EndlessSource(std::string prefix, std::string pattern, std::size_t piece)
      : prefix_(std::move(prefix)), pattern_(std::move(pattern)), piece_(piece) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    if (given_ >= kGiveUpBytes) {
      ADD_FAILURE() << "still reading after " << given_ << " bytes";
      return 0;
    }
    const std::size_t count = std::min(size, piece_);
    for (std::size_t i = 0; i < count; ++i, ++given_) {
      buffer[i] = given_ < prefix_.size() ? prefix_[given_] : pattern_[(given_ - prefix_.size()) % pattern_.size()];
    }
    return count;
  }

  std::uint64_t given() const { return given_; }

 private:
  std::string prefix_;
  std::string pattern_;
  std::size_t piece_;
  std::uint64_t given_ = 0;
};

struct Endless {
  const char* name;
  std::string prefix;
  std::string pattern;
  std::string expected;
  std::uint64_t limitPassedBy;  // bytes of the stream after which its limit is surely passed
};

// Each pattern adds `payload` bytes of body: past the body limit after this much.
Endless BodyCase(const char* name, std::string prefix, std::string pattern, std::size_t payload) {
  const std::uint64_t patterns = kMaxBodyBytes / payload + 1;
  const std::uint64_t passedBy = prefix.size() + patterns * pattern.size();
  return {name, std::move(prefix), std::move(pattern), "failure: Max body size exceeded.", passedBy};
}

// Each pattern is one more head line.
Endless LinesCase(const char* name, std::string prefix, std::string pattern) {
  const std::uint64_t passedBy = prefix.size() + kMaxHeaderLines * pattern.size();
  return {name, std::move(prefix), std::move(pattern), "failure: Max header count exceeded.", passedBy};
}

// The pattern never ends a line.
Endless LineCase(const char* name, std::string prefix, std::string pattern) {
  const std::uint64_t passedBy = prefix.size() + kMaxLineLength + pattern.size();
  return {name, std::move(prefix), std::move(pattern), "failure: Max line length exceeded.", passedBy};
}

}  // namespace

TEST(ReadReply, EndlessStreamsEndAtTheirLimitHavingReadLittleMore) {
  const std::string longField = "X-B: " + std::string(kFullLine, 'c') + "\r\n";
  // The body of a failure is read to its limit too; that failure gives way to the status line.
  Endless failureBody = BodyCase("endless body of a 503", "HTTP/1.1 503 Busy\r\n\r\n", "0123456789", 10);
  failureBody.expected = "failure: HTTP/1.1 503 Busy";
  const Endless cases[] = {
      BodyCase("endless body, no length", kOk + "\r\n", "0123456789", 10),
      BodyCase("negative length, endless body", kOk + "Content-Length: -1\r\n\r\n", "0123456789", 10),
      BodyCase("length past 64 bits, endless body", kOk + "Content-Length: 99999999999999999999999\r\n\r\n",
               "0123456789", 10),
      BodyCase("announced body too large", kOk + "Content-Length: " + std::to_string(kMaxBodyBytes * 5) + "\r\n\r\n",
               "0123456789", 10),
      BodyCase("endless chunked body", kChunked, "A\r\n0123456789\r\n", 10),
      BodyCase("endless tiny chunks", kChunked, "1\r\na\r\n", 1),
      failureBody,
      LinesCase("endless header lines", kOk, "X-C: d\r\n"),
      LinesCase("endless interim replies", "", "HTTP/1.1 100 Continue\r\n\r\n"),
      LinesCase("endless early hints", "", "HTTP/1.1 103 Early Hints\r\nLink: </s.css>; rel=preload\r\n\r\n"),
      LinesCase("endless folded header", kOk + "X-Fold: a\r\n", " b\r\n"),
      LinesCase("endless trailers", kChunked + "5\r\n12345\r\n0\r\n", "X-T: 1\r\n"),
      LineCase("endless status line", "", "a"),
      LineCase("endless header line", kOk + "X-Long: ", "a"),
      LineCase("endless chunk-size line", kChunked, "0"),
      LineCase("endless chunk extension", kChunked + "5;", "e"),
      {"endless long header lines", kOk, longField, "failure: Max header size exceeded.",
       kOk.size() + kMaxHeaderBytes + longField.size()},
  };
  for (const Endless& c : cases) {
    for (const std::size_t piece : {kReadChunk, std::size_t{7}}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      EndlessSource source(c.prefix, c.pattern, piece);
      EXPECT_EQ(Outcome(source), c.expected);
      EXPECT_LE(source.given(), c.limitPassedBy + kReadChunk);
    }
  }
}
