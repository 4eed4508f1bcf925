#pragma once
// Buffered reading of a reply: lines for the head and chunk sizes, raw bytes for
// the body. Knows nothing of HTTP beyond the line limit.
#include <string>

#include "http/ReplyParser.h"

namespace http {

class ReplyReader {
 public:
  explicit ReplyReader(ByteSource& source);

  // The next line without its LF and a CR before it. False when the peer closed
  // before a LF (a partial line is dropped). Throws "Max line length exceeded.".
  bool ReadLine(std::string& line);
  // Up to size bytes, from what is buffered first; 0 once the peer has closed.
  std::size_t ReadSome(char* out, std::size_t size);

 private:
  bool Fill();

  ByteSource& source_;
  std::string buffer_;
  std::size_t start_ = 0;
  bool closed_ = false;
};

}  // namespace http
