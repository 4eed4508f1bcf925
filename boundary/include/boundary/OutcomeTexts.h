#pragma once
// The outcome texts the library hands to the host. Each is a fresh host string
// with the count 1 from the library's own storage, remembered until it is given
// back through Retorno or the library is unloaded; storage the library did not
// allocate is never freed.
#include <string_view>

namespace boundary {

// Replaces the value of the host's Retorno with a fresh copy of text. The previous
// value is released only when the library made it; a constant or any foreign text
// is left untouched.
void AssignRetorno(char16_t** retorno, std::u16string_view text);

// How many outcome texts the library holds right now (for tests and leak checks).
std::size_t OutcomeTextsHeld();

}  // namespace boundary
