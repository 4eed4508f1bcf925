/*
 * Splits a raw query into pairs and only then decodes each side, so an encoded separator stays
 * data: "a=1%262" gives "a" the value "1&2".
 */
#include "simulator/Query.h"

namespace simulator {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string DecodeFormValue(std::string_view value) {
  std::string decoded;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '+') {
      decoded += ' ';
    } else if (value[i] == '%' && i + 2 < value.size() && HexDigit(value[i + 1]) >= 0 && HexDigit(value[i + 2]) >= 0) {
      // Both digits are known to be valid here. %2B gives 2 * 16 + 11 = 43, a "+" that is not
      // turned into a space afterwards, since the loop moves on past it.
      decoded += static_cast<char>(HexDigit(value[i + 1]) * 16 + HexDigit(value[i + 2]));
      i += 2;
    } else {
      decoded += value[i];
    }
  }
  return decoded;
}

std::map<std::string, std::string> ParseQuery(std::string_view query) {
  std::map<std::string, std::string> pairs;
  while (!query.empty()) {
    const std::size_t end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    if (pair.empty()) continue;
    const std::size_t equals = pair.find('=');
    const std::string_view value = equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
    // emplace leaves a key that is already there alone, which is what makes the first one win.
    // Without "=", the key is the whole pair.
    pairs.emplace(DecodeFormValue(pair.substr(0, equals)), DecodeFormValue(value));
  }
  return pairs;
}

}  // namespace simulator
