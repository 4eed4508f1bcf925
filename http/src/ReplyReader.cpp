#include "ReplyReader.h"

#include <algorithm>
#include <cstring>

#include "http/Failure.h"
#include "http/Limits.h"

namespace http {

ReplyReader::ReplyReader(ByteSource& source) : source_(source) {}

bool ReplyReader::Fill() {
  if (closed_) return false;
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  const std::size_t had = buffer_.size();
  buffer_.resize(had + kReadChunk);
  const std::size_t got = source_.Read(buffer_.data() + had, kReadChunk);
  buffer_.resize(had + std::min(got, kReadChunk));
  if (got == 0) closed_ = true;
  return got != 0;
}

bool ReplyReader::ReadLine(std::string& line) {
  // A line may end in CR LF, so up to one byte beyond the limit can be its CR.
  constexpr std::size_t kMaxPending = kMaxLineLength + 1;
  std::size_t searched = 0;
  for (;;) {
    const std::size_t lf = buffer_.find('\n', start_ + searched);
    if (lf != std::string::npos) {
      std::size_t end = lf;
      if (end > start_ && buffer_[end - 1] == '\r') --end;
      if (end - start_ > kMaxLineLength) throw Failure(u"Max line length exceeded.");
      line.assign(buffer_, start_, end - start_);
      start_ = lf + 1;
      return true;
    }
    searched = buffer_.size() - start_;
    if (searched > kMaxPending) throw Failure(u"Max line length exceeded.");
    if (!Fill()) return false;
  }
}

std::size_t ReplyReader::ReadSome(char* out, std::size_t size) {
  if (start_ == buffer_.size() && !Fill()) return 0;
  const std::size_t n = std::min(size, buffer_.size() - start_);
  std::memcpy(out, buffer_.data() + start_, n);
  start_ += n;
  return n;
}

}  // namespace http
