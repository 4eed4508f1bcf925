#pragma once
// The IPv4 address a connection goes to, the same way on both systems: a dotted
// address as written, anything else as the system's resolver gives it.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Socket.h"

namespace platform {

// The four bytes of "a.b.c.d" (each 0 to 255, no leading zero, nothing else);
// nullopt for any other text, which is left to the resolver (it also reads forms
// such as "127.1" or octal "010.0.0.1").
std::optional<Ipv4Address> ParseDottedAddress(std::string_view text);

// The first IPv4 address the system's resolver returns for host. Each system's
// socket source has its own. Throws SocketError.
Ipv4Address ResolveWithSystem(const std::string& host);

}  // namespace platform
