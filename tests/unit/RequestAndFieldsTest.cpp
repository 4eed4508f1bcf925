// The request head and the reply's header fields where they are written in place:
// backslashes and their look-alikes in the URL, and a head whose fields outgrow
// the reader's small store before the fields that matter arrive.
#include <gtest/gtest.h>

#include <string>

#include "http/Failure.h"
#include "http/ReplyParser.h"
#include "http/RequestHead.h"
#include "text/Charsets.h"

namespace {

std::string RequestLine(std::u16string_view url) {
  const std::string head = http::BuildRequestHead(url);
  return head.substr(0, head.find("\r\n"));
}

std::string HostLine(std::u16string_view url) {
  const std::string head = http::BuildRequestHead(url);
  const std::size_t host = head.find("Host: ");
  return head.substr(host, head.find("\r\n", host) - host);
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

TEST(RequestHead, OnlyTheBackslashItselfBecomesASlash) {
  // A fullwidth backslash reduces to "\" and stays one; the scheme may be written with backslashes.
  EXPECT_EQ(RequestLine(u"http://h/a\\b\uFF3Cc\uFE68d"), "GET /a/b\\c\\d HTTP/1.1");
  EXPECT_EQ(RequestLine(u"http:\\\\h\\x"), "GET /x HTTP/1.1");
  EXPECT_EQ(HostLine(u"http:\\\\h\\x"), "Host: h");
  EXPECT_EQ(HostLine(u"http://h\uFF3Cx/y"), "Host: h\\x");
  EXPECT_EQ(RequestLine(u"h\\"), "GET / HTTP/1.1");
}

TEST(ReplyFields, FieldsAfterManyLongOnesAreFoundWhole) {
  std::string padding;
  for (int i = 0; i < 40; ++i) padding += "X-Pad-" + std::to_string(i) + ": " + std::string(100, 'p') + "\r\n";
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
