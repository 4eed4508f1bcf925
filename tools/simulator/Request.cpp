/*
 * Examines the bytes received so far and keeps no state, so HeadLength and CannotBeRequest can be
 * asked again after each read, before ParseRequestLine splits the first line.
 */
#include "simulator/Request.h"

#include <algorithm>

namespace simulator {

std::optional<RequestLine> ParseRequestLine(std::string_view head) {
  std::string_view line = head.substr(0, head.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::size_t first = line.find(' ');
  const std::size_t last = line.rfind(' ');
  // The target is whatever lies between the first and the last space, so it may hold spaces
  // itself; a line with a single space has first == last and is refused.
  if (first == std::string_view::npos || first == last) return std::nullopt;
  RequestLine request;
  request.method = line.substr(0, first);
  const std::string_view target = line.substr(first + 1, last - first - 1);
  request.version = line.substr(last + 1);
  if (request.method.empty() || target.empty() || !request.version.starts_with("HTTP/")) return std::nullopt;
  const std::size_t question = target.find('?');
  request.path = target.substr(0, question);
  if (question != std::string_view::npos) request.query = target.substr(question + 1);
  return request;
}

std::size_t HeadLength(std::string_view received) {
  const std::size_t crlf = received.find("\r\n\r\n");
  const std::size_t lf = received.find("\n\n");
  const std::size_t crlfEnd = crlf == std::string_view::npos ? std::string_view::npos : crlf + 4;
  const std::size_t lfEnd = lf == std::string_view::npos ? std::string_view::npos : lf + 2;
  // npos is the largest size_t, so min picks the blank line that was found, or the earlier of two:
  // "GET / HTTP/1.1\r\n\r\n" gives 14 + 4 = 18.
  const std::size_t end = std::min(crlfEnd, lfEnd);
  return end == std::string_view::npos ? 0 : end;
}

bool CannotBeRequest(std::string_view received) {
  // Until a space arrives, everything received is checked; empty input passes, so reading can
  // begin.
  for (const char c : received.substr(0, received.find(' '))) {
    if (c < 'A' || c > 'Z') return true;
  }
  return false;
}

}  // namespace simulator
