// The request and the reply's header fields where they are written in place:
// backslashes and their look-alikes in the values, and a head whose fields outgrow
// the reader's small store before the fields that matter arrive.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fixtures/BytesSource.h"
#include "gateway/RequestTarget.h"
#include "gateway/regSMS.h"
#include "http/Failure.h"
#include "http/Limits.h"
#include "http/ReplyParser.h"
#include "text/Charsets.h"

namespace {

std::string TargetFor(std::u16string_view login, std::u16string_view text) {
  gateway::regSMS record;
  record.Login = login;
  record.TrimmedMessage = text;
  return gateway::BuildRequestTarget(record);
}

std::string Outcome(const std::string& bytes, std::size_t piece) {
  http::BytesSource source(bytes, piece);
  try {
    return text::EncodeUtf8(http::ReadReply(source));
  } catch (const http::Failure& failure) {
    return "failure: " + text::EncodeUtf8(failure.message());
  }
}

}  // namespace

TEST(RequestTarget, EveryBackslashAndItsLookAlikesArriveEscaped) {
  // A fullwidth or small backslash reduces to "\" and is escaped as one: no value
  // puts a backslash (or a "/" in its place) on the wire.
  EXPECT_EQ(TargetFor(u"dom\\u\uFF3Cx\uFE68y", u"a\\b\uFF3Cc"),
            "/api/Mivora/?usuario=dom%5Cu%5Cx%5Cy&senha=&de=&para=&texto=a%5Cb%5Cc");
}

TEST(ReplyFields, FieldsAfterManyLongOnesAreFoundWhole) {
  // Two runs of padding that, with the status line and the few fields of the replies
  // below (at most 10 lines), fill most of the head's bounds and stay within them.
  constexpr std::size_t kPadLines = (http::kMaxHeaderLines - 10) / 2;
  constexpr std::size_t kPadWidth = std::min<std::size_t>(100, http::kMaxHeaderBytes / (2 * kPadLines + 10) - 16);
  std::string padding;
  for (std::size_t i = 0; i < kPadLines; ++i)
    padding += "X-Pad-" + std::to_string(i) + ": " + std::string(kPadWidth, 'p') + "\r\n";
  const std::string reply = "HTTP/1.1 200 OK\r\n" + padding + "Content-Type: text/plain;\r\n\t charset=utf-8\r\n" +
                            padding + "Content-Length: 2\r\nContent-Length: 2\r\n\r\n\xC3\xA9";
  for (const std::size_t piece : {reply.size(), std::size_t{7}, std::size_t{1}}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    EXPECT_EQ(Outcome(reply, piece), "\xC3\xA9");
  }
  const std::string conflicting =
      "HTTP/1.1 200 OK\r\n" + padding + "Content-Length: 2\r\n" + padding + "Content-Length: 3\r\n\r\nabc";
  EXPECT_EQ(Outcome(conflicting, conflicting.size()), "failure: Conflicting Content-Length.");
}
