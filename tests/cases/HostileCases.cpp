#include "cases/HostileCases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "fake_gateway/Script.h"
#include "fixtures/Fixtures.h"
#include "http/Limits.h"
#include "text/Charsets.h"

namespace cases {
namespace {

using fake_gateway::Script;
using fixtures::Failed;
using fixtures::kNumber;

const std::string kOk = "HTTP/1.1 200 OK\r\n";
const std::string kChunked = kOk + "Transfer-Encoding: chunked\r\n\r\n";

// Bytes of every value, the same ones on every run.
std::string Junk(std::size_t size, bool withLineFeeds) {
  std::string bytes;
  std::uint32_t state = 20240601;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    char byte = static_cast<char>(state >> 16);
    if (byte == '\n') byte = 'n';
    if (withLineFeeds && i % 97 == 50) byte = '\n';
    bytes += byte;
  }
  return bytes;
}

struct Case {
  const char* name;
  Script script;
  std::vector<Outcome> accepted;  // the first is the usual one; others where platforms differ
};

std::string Shown(const Outcome& outcome) {
  return std::to_string(outcome.result) + " " + text::EncodeUtf8(outcome.text);
}

}  // namespace

void CheckHostileGateways(Harness& harness, ResetSeenAs reset) {
  harness.WriteIni(fixtures::kIni);
  const Outcome resetOutcome{0, Failed(fixtures::kResetByPeer)};
  const Outcome closedOutcome{0, Failed(fixtures::kClosedGracefully)};
  // A reset, or what the same reset gives when it is seen as a close.
  const auto resetOr = [&](const Outcome& seenAsClose) {
    return reset == ResetSeenAs::kReset ? std::vector<Outcome>{resetOutcome}
                                        : std::vector<Outcome>{seenAsClose, resetOutcome};
  };
  const Outcome bodyTooLarge{0, Failed(fixtures::kMaxBodySize)};
  const Outcome badChunkSize{0, Failed(fixtures::kInvalidChunkSize)};
  const Outcome lineTooLong{0, Failed(fixtures::kMaxLineLength)};
  const Outcome tooManyHeaders{0, Failed(fixtures::kMaxHeaderCount)};
  const Outcome accepted{1, u"12345"};

  const Case cases[] = {
      // Byte at a time: every read boundary of a reply. Under 80 bytes at 1 ms each:
      // done in about a tenth of a second, thirty times within the read timeout.
      {"200 dripped one byte per ms", Script().Drip(1, kOk + "Content-Length: 5\r\n\r\n12345"), {accepted}},
      {"chunked dripped", Script().Drip(1, kChunked + "2\r\n12\r\n3;x=y\r\n345\r\n0\r\n\r\n"), {accepted}},
      {"404 dripped",
       Script().Drip(1, "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnao"),
       {{0, Failed(u"HTTP/1.1 404 Not Found")}}},
      // Resets in the middle. A reset after part of a Content-Length body is a close
      // short of the length to a client that sees it as a close (Wine): a failure.
      {"reset inside the headers", Script().Send(kOk + "Content-Le").Reset(), resetOr(closedOutcome)},
      {"reset mid-body", Script().Send(kOk + "Content-Length: 10\r\n\r\n12345").Reset(), resetOr(closedOutcome)},
      {"reset mid-chunk", Script().Send(kChunked + "A\r\n12345").Reset(), resetOr(closedOutcome)},
      // Chunk sizes that do not fit 64 bits, or are no number.
      {"chunk size of 17 hex digits",
       Script::Reply(kChunked + "FFFFFFFFFFFFFFFFF\r\n12345\r\n0\r\n\r\n"),
       {bodyTooLarge}},
      {"chunk size 2^64", Script::Reply(kChunked + "10000000000000000\r\n12345\r\n0\r\n\r\n"), {bodyTooLarge}},
      {"chunk size 2^64-1", Script::Reply(kChunked + "FFFFFFFFFFFFFFFF\r\n12345"), {bodyTooLarge}},
      {"negative chunk size", Script::Reply(kChunked + "-5\r\n12345\r\n0\r\n\r\n"), {badChunkSize}},
      {"empty chunk size", Script::Reply(kChunked + "\r\n12345\r\n0\r\n\r\n"), {badChunkSize}},
      {"chunk without its line end",
       Script::Reply(kChunked + "5\r\n12345XX0\r\n\r\n"),
       {{0, Failed(fixtures::kInvalidChunkData)}}},
      // Content-Length: negative reads to the close; huge is a length the close comes short of; never
      // more than the limit.
      {"negative length, endless body",
       Script().Send(kOk + "Content-Length: -1\r\n\r\n").Repeat("0123456789"),
       {bodyTooLarge}},
      {"negative length, body then close", Script::Reply(kOk + "Content-Length: -5000\r\n\r\n12345"), {accepted}},
      {"length past 64 bits, endless body",
       Script().Send(kOk + "Content-Length: 99999999999999999999999\r\n\r\n").Repeat("0123456789"),
       {bodyTooLarge}},
      {"length 2^64, short body",
       Script::Reply(kOk + "Content-Length: 18446744073709551616\r\n\r\n12345"),
       {closedOutcome}},
      // Status lines that are no HTTP: the line itself is the failure, whatever it holds.
      {"garbage status line", Script::Reply("garbage\r\n\r\n12345"), {{0, Failed(u"garbage")}}},
      {"five-digit status", Script::Reply("HTTP/1.1 2000 OK\r\n\r\n12345"), {{0, Failed(u"HTTP/1.1 2000 OK")}}},
      {"negative status", Script::Reply("HTTP/1.1 -200 OK\r\n\r\n12345"), {{0, Failed(u"HTTP/1.1 -200 OK")}}},
      {"status past 64 bits",
       Script::Reply("HTTP/1.1 99999999999999999999 OK\r\n\r\n"),
       {{0, Failed(u"HTTP/1.1 99999999999999999999 OK")}}},
      // Empty lines before a status line are skipped: here the close comes first.
      {"empty status line", Script::Reply("\r\n\r\n12345"), {closedOutcome}},
      {"status line with control and 8-bit bytes",
       Script::Reply("\x80\xffHTTP/1.1 200\x01 OK\r\n\r\n12345"),
       {{0, Failed(u"??HTTP/1.1 200\x01 OK")}}},
      // Binary junk instead of a reply.
      {"binary junk without line feeds", Script::Reply(Junk(http::kMaxLineLength + 3616, false)), {lineTooLong}},
      {"endless binary junk with line feeds", Script().Repeat(Junk(4096, true)), {tooManyHeaders}},
      {"junk before the request is read",
       Script().NoRead().Send(Junk(3000, true)).Close(),
       {closedOutcome, resetOutcome}},
      // Heads and chunk lines that never end.
      {"endless header line", Script().Send(kOk + "X-Long: ").Repeat("a"), {lineTooLong}},
      {"endless folded header", Script().Send(kOk + "X-Fold: a\r\n").Repeat(" b\r\n"), {tooManyHeaders}},
      {"endless trailers", Script().Send(kChunked + "5\r\n12345\r\n0\r\n").Repeat("X-T: 1\r\n"), {tooManyHeaders}},
      {"endless chunk extension", Script().Send(kChunked + "5;").Repeat("e"), {lineTooLong}},
      // Endless one-byte chunks reach the body limit only after 6 MiB of chunk lines:
      // a sanitized build takes a sixth of the read timeout to parse them, too near it
      // to be sure which comes first. Shown in memory, where no clock runs
      // (ReplyLimitsTest); chunks of ten bytes come through the socket in the send
      // cases ("endless chunked body").
      // A gateway that takes the connection and never reads the request (one that also
      // never answers can end only by the read timeout: CheckTimeouts, SendCases.cpp).
      {"accepts and closes unread", Script().NoRead().Close(), {closedOutcome, resetOutcome}},
  };

  const std::size_t peakBefore = harness.PeakMemory();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    harness.Gateway().Clear();
    harness.Gateway().Push(c.script);
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = harness.Send(kNumber, u"oi");
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    bool expected = false;
    std::string wanted;
    for (const Outcome& a : c.accepted) {
      expected = expected || (outcome.result == a.result && outcome.text == a.text);
      wanted += "\n  " + Shown({a.result, a.text});
    }
    EXPECT_TRUE(expected) << "got " << Shown(outcome) << ", wanted one of:" << wanted;
    std::printf("  %-42s %6lld ms  %s\n", c.name, static_cast<long long>(took.count()),
                outcome.result == 1 ? "1" : "0");
  }
  const std::size_t peakAfter = harness.PeakMemory();
  if (peakBefore != 0) {
    std::printf("  peak resident memory: %zu KiB before the table, %zu KiB after\n", peakBefore / 1024,
                peakAfter / 1024);
    EXPECT_LT(peakAfter - peakBefore, kMaxPeakGrowthBytes);
  }

  // The host carries on: the next call is an ordinary, successful one.
  harness.Gateway().Clear();
  harness.Gateway().Push(Script::Http("200 OK", "98765"));
  const Outcome after = harness.Send(kNumber, u"depois");
  EXPECT_EQ(after.result, 1);
  EXPECT_EQ(text::EncodeUtf8(after.text), "98765");
}

}  // namespace cases
