#pragma once
// The outcome texts the library hands to the host. Each is a fresh host string
// with the count 1 from the library's own storage. It is freed when the host
// passes it back in Retorno holding its last reference, by a later call once the
// host has brought its count to 0 (an atomic decrement: its way to give a text
// up), or when the library is unloaded. Storage the library did not allocate is
// never freed.
#include <cstddef>
#include <string_view>

namespace boundary {

// Replaces the value of the host's Retorno with a fresh copy of text, gives up the
// reference the previous value held, and frees a few texts the host has released.
// A foreign previous value loses the reference only when its count is 2 or more.
void AssignRetorno(char16_t** retorno, std::u16string_view text);

}  // namespace boundary
