#pragma once
// An IPv4 address written as four decimal numbers, as both systems' resolvers read it.
#include <array>
#include <optional>
#include <string_view>

namespace platform {

// The four bytes of "a.b.c.d" (each 0 to 255, no leading zero, nothing else), in
// network order; nullopt for any other text, which is left to the resolver (it
// also reads forms such as "127.1" or octal "010.0.0.1").
std::optional<std::array<unsigned char, 4>> ParseDottedAddress(std::string_view text);

}  // namespace platform
