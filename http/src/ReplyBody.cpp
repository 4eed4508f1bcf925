// The body of a reply, delimited by chunked coding, Content-Length or the close,
// and never longer than the body limit.
#include "ReplyBody.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "http/Failure.h"
#include "http/Limits.h"

namespace http {
namespace {

constexpr int kNoContent = 204;
constexpr int kNotModified = 304;

[[noreturn]] void BodyTooLarge() { throw Failure(Reason::kMaxBodySize); }

// Appends up to `count` body bytes; false when the peer closed first.
bool ReadBodyBytes(ReplyReader& reader, std::string& body, std::size_t count) {
  while (count > 0) {
    const std::size_t got = reader.AppendSome(body, count);
    if (got == 0) return false;
    count -= got;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The size of one chunk, hex digits before any extension.
std::size_t ParseChunkSize(std::string_view line) {
  std::string_view digits = TrimBlanks(line.substr(0, line.find(';')));
  if (digits.empty()) throw Failure(Reason::kInvalidChunkSize);
  std::size_t size = 0;
  for (const char c : digits) {
    const int value = HexDigit(c);
    if (value < 0) throw Failure(Reason::kInvalidChunkSize);
    if (size > kMaxBodyBytes) BodyTooLarge();  // any more digits only make it larger
    size = size * 16 + static_cast<std::size_t>(value);
  }
  return size;
}

std::string ReadChunkedBody(ReplyReader& reader, HeadBudget& budget) {
  std::string body;
  std::string_view line;
  for (;;) {
    if (!reader.ReadLine(line)) ClosedGracefully();
    const std::size_t size = ParseChunkSize(line);
    if (size == 0) break;
    if (size > kMaxBodyBytes - body.size()) BodyTooLarge();
    if (!ReadBodyBytes(reader, body, size)) ClosedGracefully();
    if (!reader.ReadLine(line)) ClosedGracefully();
    // Only a line break may follow the data: anything else means the size was wrong,
    // and a body cut to it would be a shorter text passed off as the reply.
    if (!line.empty()) throw Failure(Reason::kInvalidChunkData);
  }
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
    length = length > kMaxBodyBytes ? length : length * 10 + static_cast<std::size_t>(c - '0');
  }
  return length;
}

// The one length that every Content-Length field and every element of their lists
// announce: "5, 5" or the field twice with 5 is 5. Lengths that differ leave no way
// to tell where the body ends, so they fail the reply rather than pick one.
std::optional<std::string_view> AnnouncedLength(const HeaderFields& fields) {
  std::optional<std::string_view> agreed;
  fields.ForEachValue(UsedField::kContentLength, [&agreed](std::string_view list) {
    for (;;) {
      // A length is a few digits: a plain scan costs less than a call to the library.
      const std::size_t comma = static_cast<std::size_t>(std::find(list.begin(), list.end(), ',') - list.begin());
      const std::string_view element = TrimBlanks(list.substr(0, comma));
      if (!element.empty()) {
        if (agreed && *agreed != element) throw Failure(Reason::kConflictingContentLength);
        agreed = element;
      }
      if (comma == list.size()) break;
      list.remove_prefix(comma + 1);
    }
  });
  return agreed;
}

// Chunked when any Transfer-Encoding field lists it: fields of one name are one list.
bool IsChunked(const HeaderFields& fields) {
  bool chunked = false;
  fields.ForEachValue(UsedField::kTransferEncoding, [&chunked](std::string_view codings) {
    chunked = chunked || ContainsIgnoringCase(codings, "chunked");
  });
  return chunked;
}

// Up to the announced length, or without one up to the close. A close before the
// announced length is a cut reply: what came is part of a message id or a code, and
// passed on it would be corrupted data.
std::string ReadDelimitedBody(ReplyReader& reader, std::optional<std::size_t> length) {
  const std::size_t wanted = std::min(length.value_or(std::numeric_limits<std::size_t>::max()), kMaxBodyBytes + 1);
  std::string body;
  const bool complete = ReadBodyBytes(reader, body, wanted);
  if (body.size() > kMaxBodyBytes) BodyTooLarge();
  if (!complete && length) ClosedGracefully();
  return body;
}

bool HasNoBody(int status) { return (status >= 100 && status < 200) || status == kNoContent || status == kNotModified; }

}  // namespace

[[noreturn]] void ClosedGracefully() { throw Failure(Reason::kClosedGracefully); }

std::string ReadBody(ReplyReader& reader, HeadBudget& budget, const ReplyHead& head) {
  if (HasNoBody(head.status)) return {};
  if (IsChunked(head.fields)) return ReadChunkedBody(reader, budget);
  return ReadDelimitedBody(reader, ParseContentLength(AnnouncedLength(head.fields)));
}

}  // namespace http
