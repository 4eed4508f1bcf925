#pragma once
// The request half of the client: a URL taken apart, and the exact bytes of the
// request head that go on the wire.
#include <string>
#include <string_view>

namespace http {

struct UrlParts {
  std::u16string host;
  std::u16string target;  // path, and "?" and the query when there is one
};

// Every backslash first turned into "/"; then "http://" is dropped, the host runs
// to the first "/", and the rest is the target ("/" when there is none).
UrlParts SplitUrl(std::u16string_view url);

// The bytes of the request head for an "http://host/path?query" URL: every
// backslash first turned into "/", the request line, Host, Accept,
// Accept-Encoding, User-Agent, the empty line; each character one byte after the
// reduction to US-ASCII.
std::string BuildRequestHead(std::u16string_view url);
// The same for a URL already taken apart.
std::string RequestHeadFor(const UrlParts& parts);

}  // namespace http
