#pragma once
// Buffered reading of a reply: lines for the head and chunk sizes, raw bytes for
// the body. Knows nothing of HTTP beyond the line limit.
#include <cstddef>
#include <string>
#include <string_view>

#include "http/Limits.h"
#include "http/ReplyParser.h"

namespace http {

class ReplyReader {
 public:
  explicit ReplyReader(ByteSource& source);
  ReplyReader(const ReplyReader&) = delete;
  ReplyReader& operator=(const ReplyReader&) = delete;

  // The next line without its LF and a CR before it, valid until the next read.
  // False when the peer closed before a LF (a partial line is dropped). Throws
  // "Max line length exceeded.".
  bool ReadLine(std::string_view& line);
  // Up to size bytes appended to out, straight from what is buffered (read more
  // first when nothing is); 0 once the peer has closed.
  std::size_t AppendSome(std::string& out, std::size_t size);

 private:
  bool Fill();

  // A line may end in CR LF, so up to one byte beyond the limit can be its CR.
  static constexpr std::size_t kMaxPending = kMaxLineLength + 1;

  ByteSource& source_;
  // Unread bytes never exceed kMaxPending before a read adds kReadChunk more, so a
  // buffer of that size holds every reply: kept in the reader, on the stack, never
  // allocated.
  char buffer_[kMaxPending + kReadChunk];
  std::size_t start_ = 0;
  std::size_t size_ = 0;
  bool closed_ = false;
};

}  // namespace http
