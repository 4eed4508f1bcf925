#include "http/RequestHead.h"

#include "UrlView.h"
#include "text/BestFit.h"

namespace http {
namespace {

constexpr std::u16string_view kScheme = u"http://";
constexpr std::string_view kRequestLineStart = "GET ";
constexpr std::string_view kAfterTarget = " HTTP/1.1\r\nHost: ";
constexpr std::string_view kAfterHost =
    "\r\nAccept: text/html, */*\r\nAccept-Encoding: identity\r\n"
    "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n\r\n";

constexpr char16_t Slashed(char16_t unit) { return unit == u'\\' ? u'/' : unit; }

// Each character reduced to one byte, every backslash first turned into "/" (only
// the backslash itself: a fullwidth one reduces to a backslash and stays one).
void AppendSlashedAscii(std::string& bytes, std::u16string_view text) {
  const std::size_t had = bytes.size();
  bytes.resize(had + text.size());
  char* const begin = bytes.data() + had;
  char* out = begin;
  text::ForEachBestFit(text, [&](char ascii, char16_t unit) { *out++ = unit == u'\\' ? '/' : ascii; });
  bytes.resize(had + static_cast<std::size_t>(out - begin));
}

}  // namespace

UrlView SplitUrlView(std::u16string_view url) {
  // As if every backslash had become "/" first: the scheme may be written with
  // backslashes, and either ends the host; the host itself holds neither.
  std::size_t start = 0;
  if (url.size() >= kScheme.size()) {
    bool scheme = true;
    for (std::size_t i = 0; i < kScheme.size() && scheme; ++i) scheme = Slashed(url[i]) == kScheme[i];
    if (scheme) start = kScheme.size();
  }
  std::size_t slash = start;
  while (slash < url.size() && Slashed(url[slash]) != u'/') ++slash;
  return {url.substr(start, slash - start), slash == url.size() ? std::u16string_view(u"/") : url.substr(slash)};
}

UrlParts SplitUrl(std::u16string_view url) {
  const UrlView view = SplitUrlView(url);
  UrlParts parts;
  parts.host = view.host;
  parts.target = view.target;
  for (char16_t& unit : parts.target) unit = Slashed(unit);
  return parts;
}

std::string RequestHeadFor(std::u16string_view host, std::u16string_view target) {
  std::string head;
  head.reserve(kRequestLineStart.size() + target.size() + kAfterTarget.size() + host.size() + kAfterHost.size());
  head.append(kRequestLineStart);
  AppendSlashedAscii(head, target);
  head.append(kAfterTarget);
  AppendSlashedAscii(head, host);
  head.append(kAfterHost);
  return head;
}

std::string RequestHeadFor(const UrlParts& parts) { return RequestHeadFor(parts.host, parts.target); }

std::string BuildRequestHead(std::u16string_view url) {
  const UrlView view = SplitUrlView(url);
  return RequestHeadFor(view.host, view.target);
}

}  // namespace http
