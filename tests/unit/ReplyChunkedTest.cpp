// A chunked reply body, on bytes alone: every case is fed whole, in 7-byte pieces
// and one byte at a time (reply_tests::ExpectReply).
#include <gtest/gtest.h>

#include <string>

#include "http/Failure.h"
#include "http/Limits.h"
#include "http/ReplyParser.h"
#include "unit/ReplyOutcome.h"

using namespace http;
using reply_tests::ExpectAll;
using reply_tests::ExpectReply;
using reply_tests::kChunked;
using reply_tests::kOk;

namespace {

const std::string kBadData = "failure: Invalid chunk data.";

}  // namespace

TEST(ReadReply, ChunkedFramesTheBody) {
  ExpectAll({
      {"chunked", kOk + "Transfer-Encoding: chunked\r\n\r\n3\r\n123\r\nA;name=v\r\n4567890123\r\n0\r\n\r\n",
       "1234567890123"},
      {"chunked among codings, trailers", kOk + "Transfer-Encoding: gzip, CHUNKED\r\n\r\n2\r\nab\r\n0\r\nT: 1\r\n\r\n",
       "ab"},
      {"chunked wins over Content-Length",
       kOk + "Content-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n", "ab"},
  });
}

TEST(ReadReplyFraming, ChunkDataMustEndWithALineBreak) {
  ExpectAll({
      {"data longer than its size", kChunked + "3\r\n123456\r\n0\r\n\r\n", kBadData},
      {"no line end, next size glued on", kChunked + "5\r\n12345XX0\r\n\r\n", kBadData},
      {"a blank after the data", kChunked + "2\r\nab \r\n0\r\n\r\n", kBadData},
      {"LF alone ends the data", kChunked + "3\r\n123\n0\r\n\r\n", "123"},
      {"second chunk too long", kChunked + "1\r\na\r\n1\r\nbc\r\n0\r\n\r\n", kBadData},
      {"a failure by status still says its status",
       "HTTP/1.1 500 Oops\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n0\r\n\r\n", "failure: HTTP/1.1 500 Oops"},
  });
}

TEST(ReadReplyFraming, TransferEncodingFieldsAreOneList) {
  const std::string kFive = "5\r\n12345\r\n0\r\n\r\n";
  ExpectAll({
      {"gzip, then chunked", kOk + "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" + kFive, "12345"},
      {"chunked, then gzip", kOk + "Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n\r\n" + kFive, "12345"},
      {"over a Content-Length",
       kOk + "Transfer-Encoding: gzip\r\nContent-Length: 3\r\nTRANSFER-ENCODING: Chunked\r\n\r\n" + kFive, "12345"},
      {"no chunked in any field", kOk + "Transfer-Encoding: gzip\r\nTransfer-Encoding: br\r\n\r\n5\r\n12", "5\r\n12"},
  });
}
