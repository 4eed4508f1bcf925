// The head's fields as the reply parser reads them, on bytes alone: line ends,
// folding, lines without a colon, names alike, and the fields that matter after
// many long ones. Every case is fed whole, in 7-byte pieces and one byte at a time.
#include <gtest/gtest.h>

#include <algorithm>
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

TEST(ReadReply, HeadFieldsAndTheirSyntax) {
  ExpectAll({
      {"LF-only lines", "HTTP/1.1 200 OK\nContent-Length: 3\n\nabc", "abc"},
      {"empty Location is none", kOk + "Location:   \r\nContent-Length: 2\r\n\r\nid", "id"},
      {"folded header", kOk + "Content-Type: text/plain;\r\n\tcharset=utf-8\r\n\r\n\xC3\xA9", "é"},
      {"line without colon ignored", kOk + "garbage\r\nContent-Length: 1\r\n\r\nz", "z"},
      // A folded line continues the field just before it, never an earlier one.
      {"folded other field", kOk + "Content-Length: 2\r\nX-Note: a\r\n 9\r\n\r\nab", "ab"},
      {"folded after a line without colon", kOk + "Content-Length: 1\r\ngarbage\r\n 2\r\n\r\n123", "123"},
      {"names of the same length", kOk + "Content-Lengt: 1\r\nContent-Lengthx: 1\r\nLocatio: /x\r\n\r\n12", "12"},
  });
}

namespace {

// The verdict on the bytes handed over in pieces of `piece` bytes.
std::string OutcomeInPieces(const std::string& bytes, std::size_t piece) {
  BytesSource source(bytes, piece);
  return Outcome(source);
}

}  // namespace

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
    EXPECT_EQ(OutcomeInPieces(reply, piece), "\xC3\xA9");
  }
  const std::string conflicting =
      "HTTP/1.1 200 OK\r\n" + padding + "Content-Length: 2\r\n" + padding + "Content-Length: 3\r\n\r\nabc";
  EXPECT_EQ(OutcomeInPieces(conflicting, conflicting.size()), "failure: Conflicting Content-Length.");
}
