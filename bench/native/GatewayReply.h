#pragma once
// The benchmark gateway's reply to every request (both sides of the benchmark
// expect exactly these bytes), and the body a client hands back from it.
#include <string_view>

namespace bench {

inline constexpr std::string_view kReply =
    "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=ISO-8859-1\r\nContent-Length: 8\r\n"
    "Connection: close\r\n\r\n48151623";
inline constexpr std::string_view kBody = "48151623";

}  // namespace bench
