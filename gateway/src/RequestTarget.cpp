#include "gateway/RequestTarget.h"

#include <algorithm>
#include <array>

#include "http/RequestHead.h"
#include "text/BestFit.h"

namespace gateway {
namespace {

// The query with the five values in order; written piece by piece into one string.
constexpr std::string_view kQueryBefore[] = {"/api/Mivora/?usuario=", "&senha=", "&de=", "&para=", "&texto="};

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

// Writes one byte of the value, escaped, at out; returns the end of what it wrote.
char* PutEscaped(char* out, unsigned char byte, bool spaceAsPlus) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (!kNeedsEscape[byte & 0x7F]) {
    *out = static_cast<char>(byte);
    return out + 1;
  }
  if (spaceAsPlus && byte == ' ') {
    *out = '+';
    return out + 1;
  }
  out[0] = '%';
  out[1] = kHex[byte >> 4];
  out[2] = kHex[byte & 0x0F];
  return out + 3;
}

// Writes the escaped value at out: each character reduced to ASCII, then escaped.
// At most three bytes per unit of the value; returns the end of what it wrote. An
// ASCII unit, nearly every one, is its own counterpart: no pass over the value first.
char* PutEscapedValue(char* out, std::u16string_view value, bool spaceAsPlus) {
  const char16_t* unit = value.data();
  const char16_t* const end = unit + value.size();
  while (unit != end) {
    // A run of characters that go as they are, nearly all of a value, is copied in one tight loop.
    while (*unit < 0x80 && !kNeedsEscape[*unit]) {
      *out++ = static_cast<char>(*unit);
      if (++unit == end) return out;
    }
    if (*unit < 0x80) {
      out = PutEscaped(out, static_cast<unsigned char>(*unit), spaceAsPlus);
      ++unit;
    } else {
      auto i = static_cast<std::size_t>(unit - value.data());
      out = PutEscaped(out, static_cast<unsigned char>(text::NextBestFit(value, i)), spaceAsPlus);
      unit = value.data() + i;
    }
  }
  return out;
}

}  // namespace

std::string BuildRequestTarget(const regSMS& record) {
  const std::u16string_view values[] = {record.Login, record.Senha, record.From, record.Telefone,
                                        record.TrimmedMessage};
  std::size_t longest = 0;
  for (std::size_t k = 0; k < std::size(values); ++k) longest += kQueryBefore[k].size() + values[k].size() * 3;
  // Sized once for the longest it can be, written through a pointer, cut to what was
  // written; with room for the head the client writes around it, so the whole request
  // is one allocation.
  std::string target;
  target.reserve(http::RequestHeadSize(record.Gateway.host.size(), longest));
  target.resize(longest);
  char* out = target.data();
  for (std::size_t k = 0; k < std::size(values); ++k) {
    out = std::copy(kQueryBefore[k].begin(), kQueryBefore[k].end(), out);
    out = PutEscapedValue(out, values[k], k + 1 == std::size(values));  // only texto sends a space as "+"
  }
  target.resize(static_cast<std::size_t>(out - target.data()));
  return target;
}

}  // namespace gateway
