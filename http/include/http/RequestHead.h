#pragma once
// The request half of the client: the exact bytes of the request head that go on
// the wire.
#include <cstddef>
#include <string>
#include <string_view>

namespace http {

// The request line for target (path and query, bytes as they go on the wire), Host,
// Accept, Accept-Encoding, User-Agent, the empty line. Written around the target in
// the target's own storage: a target made with RequestHeadSize bytes of room becomes
// the head without another allocation.
std::string BuildRequestHead(std::string_view host, std::string target);

// The bytes of the head for a host and a target of these lengths.
std::size_t RequestHeadSize(std::size_t hostLength, std::size_t targetLength);

}  // namespace http
