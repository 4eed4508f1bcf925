#include "http/RequestHead.h"

namespace http {
namespace {

constexpr std::string_view kRequestLineStart = "GET ";
constexpr std::string_view kAfterTarget = " HTTP/1.1\r\nHost: ";
constexpr std::string_view kAfterHost =
    "\r\nAccept: text/html, */*\r\nAccept-Encoding: identity\r\n"
    "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n\r\n";

}  // namespace

std::string BuildRequestHead(std::string_view host, std::string_view target) {
  std::string head;
  head.reserve(kRequestLineStart.size() + target.size() + kAfterTarget.size() + host.size() + kAfterHost.size());
  head.append(kRequestLineStart).append(target).append(kAfterTarget).append(host).append(kAfterHost);
  return head;
}

}  // namespace http
