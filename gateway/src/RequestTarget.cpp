#include "gateway/RequestTarget.h"

#include <array>

#include "text/BestFit.h"

namespace gateway {
namespace {

// The query with the five values in order.
constexpr std::string_view kQueryBefore[] = {"?usuario=", "&senha=", "&de=", "&para=", "&texto="};

// Characters sent escaped besides the controls, the space and DEL: the query's own
// delimiters; "+", which the gateway reads as a space; "\", which would arrive as "/";
// "?", which lighttpd with the URL normalisation Debian enables refuses (404) as a
// second start of the query. Tried through nginx, Apache, lighttpd, node and Python in
// front of PHP and node: every other printable character arrives exactly as it is.
constexpr char kReserved[] = {'%', '&', '=', '#', '+', '\\', '?'};

constexpr std::array<bool, 128> MakeEscapeTable() {
  std::array<bool, 128> table{};
  for (int byte = 0; byte <= 32; ++byte) table[byte] = true;
  table[127] = true;
  for (const char reserved : kReserved) table[static_cast<unsigned char>(reserved)] = true;
  return table;
}
constexpr std::array<bool, 128> kNeedsEscape = MakeEscapeTable();

// Appends the value, each character reduced to ASCII, then escaped.
void AppendEscaped(std::string& target, std::u16string_view value, bool spaceAsPlus) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < value.size();) {
    const auto byte = static_cast<unsigned char>(text::NextBestFit(value, i));
    if (!kNeedsEscape[byte & 0x7F]) {
      target += static_cast<char>(byte);
    } else if (spaceAsPlus && byte == ' ') {
      target += '+';
    } else {
      target += '%';
      target += kHex[byte >> 4];
      target += kHex[byte & 0x0F];
    }
  }
}

}  // namespace

std::string BuildRequestTarget(const regSMS& record) {
  const std::u16string_view values[] = {record.Login, record.Senha, record.From, record.Telefone,
                                        record.TrimmedMessage};
  std::size_t longest = kGatewayPath.size();  // three bytes at most for each unit
  for (std::size_t k = 0; k < std::size(values); ++k) longest += kQueryBefore[k].size() + values[k].size() * 3;
  std::string target;
  target.reserve(longest);
  target = kGatewayPath;
  for (std::size_t k = 0; k < std::size(values); ++k) {
    target += kQueryBefore[k];
    AppendEscaped(target, values[k], k + 1 == std::size(values));  // only texto sends a space as "+"
  }
  return target;
}

}  // namespace gateway
