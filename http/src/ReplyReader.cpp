/*
 * Buffers a byte source and hands its bytes out as lines or raw runs. The unread bytes lie from
 * start_ up to size_: ReadLine and AppendSome consume them by advancing start_, and Fill adds more
 * behind them.
 */
#include "ReplyReader.h"

#include <algorithm>
#include <cstring>

#include "http/Failure.h"

namespace http {

ReplyReader::ReplyReader(ByteSource& source) : source_(source) {}

bool ReplyReader::Fill() {
  if (closed_) return false;
  // Moves the unread bytes to the front, so that a whole kReadChunk fits behind them.
  if (start_ > 0) {
    std::memmove(buffer_, buffer_ + start_, size_ - start_);
    size_ -= start_;
    start_ = 0;
  }
  const std::size_t got = source_.Read(buffer_ + size_, kReadChunk);
  size_ += std::min(got, kReadChunk);
  if (got == 0) closed_ = true;
  return got != 0;
}

bool ReplyReader::ReadLine(std::string_view& line) {
  std::size_t searched = 0;
  for (;;) {
    const std::string_view pending(buffer_ + start_, size_ - start_);
    const std::size_t lf = pending.find('\n', searched);
    if (lf != std::string_view::npos) {
      std::size_t end = lf;
      if (end > 0 && pending[end - 1] == '\r') --end;
      if (end > kMaxLineLength) throw Failure(Reason::kMaxLineLength);
      line = pending.substr(0, end);
      start_ += lf + 1;
      return true;
    }
    // No LF up to here, so the next pass searches only new bytes. The offset counts from start_
    // and so survives the move in Fill.
    searched = pending.size();
    if (searched > kMaxPending) throw Failure(Reason::kMaxLineLength);
    if (!Fill()) return false;
  }
}

std::size_t ReplyReader::AppendSome(std::string& out, std::size_t size) {
  if (start_ == size_ && !Fill()) return 0;
  const std::size_t n = std::min(size, size_ - start_);
  out.append(buffer_ + start_, n);
  start_ += n;
  return n;
}

}  // namespace http
