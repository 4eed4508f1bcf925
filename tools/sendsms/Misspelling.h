#pragma once
// Which key of Mivora.ini an unknown one was meant to be, for sendsms --check.
#include <string>
#include <string_view>
#include <vector>

namespace sendsms {

// The known keys an unknown one is most likely a misspelling of, letter case aside:
// those one or two edits away (the nearest only; fewer than half the key's letters),
// else those it begins (TIMEOUT: TIMEOUT_CONEXAO and TIMEOUT_RESPOSTA) or that begin
// it; none when nothing is obvious.
std::vector<std::u16string_view> NearestKeys(std::u16string_view unknown,
                                             const std::vector<std::u16string_view>& known);

// "A", "A or B", ...
std::u16string Alternatives(const std::vector<std::u16string_view>& keys);

}  // namespace sendsms
