#include "Address.h"

#include "platform/Socket.h"

namespace platform {

std::optional<Ipv4Address> ParseDottedAddress(std::string_view text) {
  Ipv4Address bytes{};
  std::size_t i = 0;
  for (std::size_t part = 0; part < bytes.size(); ++part) {
    if (part > 0 && (i >= text.size() || text[i++] != '.')) return std::nullopt;
    const std::size_t start = i;
    unsigned value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3) {
      value = value * 10 + static_cast<unsigned>(text[i++] - '0');
    }
    const std::size_t digits = i - start;
    if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) return std::nullopt;
    bytes[part] = static_cast<unsigned char>(value);
  }
  if (i != text.size()) return std::nullopt;
  return bytes;
}

// A dotted address needs no resolver, which would give the same address at many times the cost.
Ipv4Address FirstAddress(const std::string& host) {
  if (const std::optional<Ipv4Address> dotted = ParseDottedAddress(host)) return *dotted;
  return ResolveWithSystem(host);
}

std::string ResolveFirstAddress(const std::string& host) {
  const Ipv4Address bytes = FirstAddress(host);
  // Written in place: at most 15 characters, which fit in the string's own storage.
  char dotted[15];
  char* out = dotted;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) *out++ = '.';
    const unsigned value = bytes[i];
    if (value >= 100) *out++ = static_cast<char>('0' + value / 100);
    if (value >= 10) *out++ = static_cast<char>('0' + value / 10 % 10);
    *out++ = static_cast<char>('0' + value % 10);
  }
  return std::string(dotted, out);
}

}  // namespace platform
