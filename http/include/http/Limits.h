#pragma once
// Every bound the gateway client puts on a reply, in one place. A gateway reply is
// a status line, a handful of headers and a body of a few bytes; the bounds are
// generous for that and keep a broken or hostile peer from growing memory.
#include <cstddef>

namespace http {

// The longest status, header or chunk-size line; the usual limit of HTTP clients.
inline constexpr std::size_t kMaxLineLength = 16384;
// Head lines of the whole reply (interim replies, trailers and empty lines before a status line
// included): real replies carry about ten.
inline constexpr std::size_t kMaxHeaderLines = 100;
// Bytes of those lines together, so many long lines cannot add up to much.
inline constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// The body: the gateway answers with a message id or a short code; 1 MiB is far beyond any real reply.
inline constexpr std::size_t kMaxBodyBytes = 1024 * 1024;
// Bytes asked of the socket per read; one read holds any real reply whole.
inline constexpr std::size_t kReadChunk = 8192;

}  // namespace http
