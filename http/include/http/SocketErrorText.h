#pragma once
// Descriptions of Windows Sockets error numbers, as the failure texts show them.
#include <string_view>

namespace http {

// "Connection refused." for 10061 and so on; empty for the resolver's 11002-11004
// and for unknown numbers.
std::string_view SocketErrorDescription(int number);

}  // namespace http
