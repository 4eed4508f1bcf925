/*
 * Parses one HTTP reply from a ByteSource and returns its body as text. ReadReply first reads
 * heads until a final one arrives, then judges the status, and only then reads the body, either
 * chunked or delimited by length or close. One HeadBudget runs through all heads and the chunk
 * trailers, and the body is held to kMaxBodyBytes on both paths. A refused status, a malformed
 * chunk size or a close in the middle of the framing ends in a Failure.
 */
#include "gateway/HttpReply.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "gateway/Failure.h"
#include "gateway/HttpReplyCharset.h"
#include "gateway/HttpReplyHead.h"
#include "gateway/HttpReplyReader.h"
#include "gateway/Limits.h"

namespace gateway {
namespace {

constexpr int kContinue = 100;
constexpr int kCreated = 201;
constexpr int kNoContent = 204;
constexpr int kNotModified = 304;

[[noreturn]] void ClosedGracefully() { throw Failure(u"Connection Closed Gracefully."); }
[[noreturn]] void BodyTooLarge() { throw Failure(u"Max body size exceeded."); }

// The status line for the failure text: 7-bit, anything above shown as "?".
std::u16string StatusText(std::string_view line) {
  std::u16string text(line.size(), u'?');
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte < 0x80) text[i] = byte;
  }
  return text;
}

ReplyHead ReadFinalHead(ReplyReader& reader, HeadBudget& budget) {
  for (;;) {
    // A fresh head for each round keeps the fields of a skipped 100 reply out of the final one.
    // The budget is not renewed, so skipped heads count too.
    ReplyHead head;
    if (!reader.ReadLine(head.statusLine)) ClosedGracefully();
    budget.Take(head.statusLine);
    head.status = ParseStatusCode(head.statusLine);
    if (!head.fields.Read(reader, budget)) ClosedGracefully();
    if (head.status != kContinue) return head;
  }
}

// Appends up to `count` body bytes; false when the peer closed first.
bool ReadBodyBytes(ReplyReader& reader, std::string& body, std::size_t count) {
  char chunk[kReadChunk];
  while (count > 0) {
    // Never asks for more than is left of this piece, so the bytes after it stay in the reader for
    // the next line.
    const std::size_t got = reader.ReadSome(chunk, std::min(count, sizeof chunk));
    if (got == 0) return false;
    body.append(chunk, got);
    count -= got;
  }
  return true;
}

// The size of one chunk, hex digits before any extension.
std::size_t ParseChunkSize(std::string_view line) {
  // Without ";" the whole line is kept. "1A;x=y" leaves "1A", which becomes 1 * 16 + 10 = 26.
  std::string_view digits = TrimBlanks(line.substr(0, line.find(';')));
  if (digits.empty()) throw Failure(u"Invalid chunk size.");
  std::size_t size = 0;
  for (const char c : digits) {
    int value;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    else throw Failure(u"Invalid chunk size.");
    // Tested before multiplying, so size cannot grow without bound. The value returned may still
    // be over the limit after its last digit, which ReadChunkedBody checks.
    if (size > kMaxBodyBytes) BodyTooLarge();  // any more digits only make it larger
    size = size * 16 + static_cast<std::size_t>(value);
  }
  return size;
}

std::string ReadChunkedBody(ReplyReader& reader, HeadBudget& budget) {
  std::string body;
  std::string line;
  for (;;) {
    if (!reader.ReadLine(line)) ClosedGracefully();
    const std::size_t size = ParseChunkSize(line);
    if (size == 0) break;
    // Written as a subtraction so that no sum can overflow; body.size() is within the limit here
    // because each earlier chunk passed this same test.
    if (size > kMaxBodyBytes - body.size()) BodyTooLarge();
    if (!ReadBodyBytes(reader, body, size)) ClosedGracefully();
    if (!reader.ReadLine(line)) ClosedGracefully();  // the line break after the data
  }
  // Trailers are read to their end and charged to the budget, but their fields are not used.
  HeaderFields trailers;
  if (!trailers.Read(reader, budget)) ClosedGracefully();
  return body;
}

// A Content-Length of digits only; anything else is as good as none.
std::optional<std::size_t> ParseContentLength(std::optional<std::string_view> value) {
  if (!value || value->empty()) return std::nullopt;
  std::size_t length = 0;
  for (const char c : *value) {
    if (c < '0' || c > '9') return std::nullopt;
    // Past the limit the length stops growing, so a long run of digits cannot wrap round to a
    // small number; the remaining characters are still checked to be digits.
    length = length > kMaxBodyBytes ? length : length * 10 + static_cast<std::size_t>(c - '0');
  }
  return length;
}

// Up to the announced length or the close, whichever comes first; a short body is used as received.
std::string ReadDelimitedBody(ReplyReader& reader, std::optional<std::size_t> length) {
  // One byte above the limit is asked for, to tell a body of exactly kMaxBodyBytes from a larger
  // one. With no length, reading goes on until the close.
  const std::size_t wanted = std::min(length.value_or(std::numeric_limits<std::size_t>::max()), kMaxBodyBytes + 1);
  std::string body;
  ReadBodyBytes(reader, body, wanted);
  if (body.size() > kMaxBodyBytes) BodyTooLarge();
  return body;
}

bool HasNoBody(int status) { return (status >= 100 && status < 200) || status == kNoContent || status == kNotModified; }

std::string ReadBody(ReplyReader& reader, HeadBudget& budget, const ReplyHead& head) {
  if (HasNoBody(head.status)) return {};
  const std::optional<std::string_view> transfer = head.fields.Find("Transfer-Encoding");
  // Chunked framing wins over Content-Length, which is then not looked at.
  if (transfer && ContainsIgnoringCase(*transfer, "chunked")) return ReadChunkedBody(reader, budget);
  return ReadDelimitedBody(reader, ParseContentLength(head.fields.Find("Content-Length")));
}

bool IsFailureByStatus(const ReplyHead& head) {
  const std::optional<std::string_view> location = head.fields.Find("Location");
  // A Location makes even a 200 a failure, since redirects are not followed; a 201 may carry one
  // to name what it created.
  if (head.status != kCreated && location && !location->empty()) return true;
  return head.status < 200 || head.status > 299;
}

}  // namespace

std::u16string ReadReply(ByteSource& source) {
  ReplyReader reader(source);
  HeadBudget budget;
  const ReplyHead head = ReadFinalHead(reader, budget);
  if (IsFailureByStatus(head)) {
    try {
      ReadBody(reader, budget, head);
    } catch (const Failure&) {
      // The status is known already and the connection is dropped after it anyway.
    }
    throw Failure(StatusText(head.statusLine));
  }
  if (head.status == kNoContent) return {};
  const std::string body = ReadBody(reader, budget, head);
  return DecodeBody(body, CharsetOf(head.fields.Find("Content-Type")));
}

std::size_t BytesSource::Read(char* buffer, std::size_t size) {
  // At most piece_ bytes go out per call, whatever the caller asks for. Once the bytes are used up
  // this returns 0, which reads as a closed connection.
  const std::size_t n = std::min({size, piece_, bytes_.size()});
  std::memcpy(buffer, bytes_.data(), n);
  bytes_.remove_prefix(n);
  return n;
}

}  // namespace gateway
