#pragma once
// The request half of the client: the exact bytes of the request head that go on
// the wire.
#include <cstddef>
#include <string>
#include <string_view>

namespace http {

// The request line for target (path and query, bytes as they go on the wire), Host,
// Accept, Accept-Encoding, User-Agent, the empty line, written around the target.
std::string BuildRequestHead(std::string_view host, std::string target);

}  // namespace http
