#pragma once
// The query of a request as a web form decodes it: "+" is a space, %XX a byte.
#include <map>
#include <string>
#include <string_view>

namespace simulator {

// "+" becomes a space and %XX the byte XX; a "%" without two hex digits stays.
std::string DecodeFormValue(std::string_view value);

// key=value pairs separated by "&", both sides decoded; the first of a repeated
// key wins; a pair without "=" has the empty value.
std::map<std::string, std::string> ParseQuery(std::string_view query);

}  // namespace simulator
