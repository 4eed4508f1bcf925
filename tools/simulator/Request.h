#pragma once
// The request line of an HTTP/1.1 request head, split into its parts.
#include <optional>
#include <string>
#include <string_view>

namespace simulator {

struct RequestLine {
  std::string method;
  std::string path;   // before the first "?"
  std::string query;  // after it, raw
  std::string version;
};

// The first line of head (ended by LF, a CR before it dropped); nullopt when it is
// not "METHOD TARGET HTTP/x.y".
std::optional<RequestLine> ParseRequestLine(std::string_view head);

// True once the bytes received cannot start a request line: a byte other than A to Z
// before the first space (a TLS greeting, for one). Answered at once, as web servers do,
// instead of waiting for a blank line that never comes.
bool CannotBeRequest(std::string_view received);

// The length of the head including its blank line, or 0 while it is incomplete.
std::size_t HeadLength(std::string_view received);

}  // namespace simulator
