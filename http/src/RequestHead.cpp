/*
 * Builds the head of an HTTP/1.1 GET request inside the target's own string, adding text around
 * it.
 */
#include "http/RequestHead.h"

namespace http {
namespace {

constexpr std::string_view kRequestLineStart = "GET ";
constexpr std::string_view kAfterTarget = " HTTP/1.1\r\nHost: ";
// The final empty line ends the head; identity asks for an uncompressed body.
constexpr std::string_view kAfterHost =
    "\r\nAccept: text/html, */*\r\nAccept-Encoding: identity\r\n"
    "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n\r\n";

std::size_t RequestHeadSize(std::size_t hostLength, std::size_t targetLength) {
  return kRequestLineStart.size() + targetLength + kAfterTarget.size() + hostLength + kAfterHost.size();
}

}  // namespace

std::string BuildRequestHead(std::string_view host, std::string target) {
  // Sized before the insert, while target.size() is still the bare target's length; the edits
  // below then never reallocate.
  target.reserve(RequestHeadSize(host.size(), target.size()));
  target.insert(0, kRequestLineStart);
  target.append(kAfterTarget).append(host).append(kAfterHost);
  return target;
}

}  // namespace http
