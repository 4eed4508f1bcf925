/*
 * Builds the probe request and interprets what came back. ReadProbeReply appends to the caller's
 * string, so StatusLine and LooksLikeWebPage can still judge a partial reply after a timeout
 * exception. Matching uses lower-cased copies, leaving the reply as received.
 */
#include "sendsms/ReplyProbe.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "gateway/RequestTarget.h"
#include "http/RequestHead.h"

namespace sendsms {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

std::string ProbeRequestHead(const std::string& host) {
  std::string head = http::BuildRequestHead(host, std::string(gateway::kGatewayPath));
  head.insert(head.size() - 2, "Connection: close\r\n");  // before the empty line that ends the head
  return head;
}

void ReadProbeReply(platform::Stream& stream, platform::Deadline deadline, std::string& reply) {
  char buffer[1024];
  while (reply.size() < kProbeReplyBytes) {
    const std::size_t received = stream.Receive(buffer, sizeof buffer, deadline);
    if (received == 0) return;
    reply.append(buffer, received);
    const std::size_t headEnd = reply.find("\r\n\r\n");
    if (headEnd == std::string::npos) continue;
    const std::string head = Lower(reply.substr(0, headEnd));
    // The newline ties the match to the start of a header line, and the 16 skipped below is this
    // pattern's length. With headEnd 40 and a length of 5, reading stops at 49 bytes.
    const std::size_t length = head.find("\ncontent-length:");
    if (length != std::string::npos &&
        reply.size() - headEnd - 4 >= std::strtoull(head.c_str() + length + 16, nullptr, 10)) {
      return;
    }
  }
}

std::string StatusLine(const std::string& reply) {
  const std::size_t end = reply.find('\n');
  // At the limit no more will be read, so an unfinished first line is returned as it stands.
  if (end == std::string::npos && reply.size() < kProbeReplyBytes) return "";
  std::string line = reply.substr(0, end);
  if (line.ends_with('\r')) line.pop_back();
  for (char& c : line) c = static_cast<unsigned char>(c) > 127 ? '?' : c;
  return line;
}

bool LooksLikeWebPage(const std::string& reply) {
  const std::string lower = Lower(reply);
  // Searching from the blank line keeps header text from counting as a page.
  const std::size_t body = lower.find("\r\n\r\n");
  return body != std::string::npos &&
         (lower.find("<html", body) != std::string::npos || lower.find("<!doctype html", body) != std::string::npos);
}

}  // namespace sendsms
