#include "http/RequestHead.h"

#include "text/BestFit.h"
#include "text/Text.h"

namespace http {
namespace {

constexpr std::u16string_view kScheme = u"http://";

}  // namespace

UrlParts SplitUrl(std::u16string_view url) {
  const std::u16string slashed = text::ReplaceAll(url, u"\\", u"/");
  std::u16string_view rest = slashed;
  if (rest.substr(0, kScheme.size()) == kScheme) rest.remove_prefix(kScheme.size());
  const std::size_t slash = rest.find(u'/');
  UrlParts parts;
  parts.host = rest.substr(0, slash);
  parts.target = slash == std::u16string_view::npos ? u"/" : rest.substr(slash);
  return parts;
}

std::string RequestHeadFor(const UrlParts& parts) {
  return text::BestFitToAscii(
      text::Join({u"GET ", parts.target, u" HTTP/1.1\r\n", u"Host: ", parts.host, u"\r\n", u"Accept: text/html, */*\r\n",
            u"Accept-Encoding: identity\r\n", u"User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n", u"\r\n"}));
}

std::string BuildRequestHead(std::u16string_view url) { return RequestHeadFor(SplitUrl(url)); }

}  // namespace http
