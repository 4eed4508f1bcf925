#pragma once
// The reply parser's verdict on bytes alone, as the reply tests compare it.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "fixtures/BytesSource.h"
#include "http/ByteSource.h"
#include "http/Failure.h"
#include "http/ReplyParser.h"
#include "text/Charsets.h"

namespace reply_tests {

inline const std::string kOk = "HTTP/1.1 200 OK\r\n";
inline const std::string kChunked = kOk + "Transfer-Encoding: chunked\r\n\r\n";

// The text, or "failure: " and the failure's message.
inline std::string Outcome(http::ByteSource& source) {
  try {
    return text::EncodeUtf8(http::ReadReply(source));
  } catch (const http::Failure& failure) {
    return "failure: " + text::EncodeUtf8(failure.message());
  }
}

// Fed whole, in 7-byte pieces and one byte at a time: every split must give the same.
inline void ExpectReply(const std::string& bytes, const std::string& expected) {
  for (const std::size_t piece : {bytes.size(), std::size_t{7}, std::size_t{1}}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    http::BytesSource source(bytes, piece);
    EXPECT_EQ(Outcome(source), expected);
  }
}

struct Case {
  const char* name;
  std::string bytes;
  std::string expected;
};

// Each case as ExpectReply does it.
inline void ExpectAll(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectReply(c.bytes, c.expected);
  }
}

}  // namespace reply_tests
