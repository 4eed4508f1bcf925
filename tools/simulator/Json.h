#pragma once
// Just enough JSON for the simulator's record: strings and their escapes.
#include <string>
#include <string_view>

namespace simulator {

// A JSON string of bytes: UTF-8 sequences pass as they are; control characters,
// quotes and backslashes are escaped; a byte that is not UTF-8 becomes \u00XX (the
// Latin-1 character of that byte).
std::string JsonString(std::string_view bytes);

}  // namespace simulator
