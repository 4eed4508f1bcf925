#include "gateway/RequestTarget.h"

#include <array>

#include "text/BestFit.h"

namespace gateway {
namespace {

// The query with the five values in order; written piece by piece into one string.
constexpr std::string_view kQueryBefore[] = {"/api/Mivora/?usuario=", "&senha=", "&de=", "&para=", "&texto="};

// Characters sent escaped besides the controls, the space and DEL: the query's own
// delimiters; "+", which the gateway reads as a space; "\", which would arrive as "/".
constexpr char kReserved[] = {'%', '&', '=', '#', '+', '\\'};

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

// Appends the escaped value: each character reduced to ASCII, then escaped. At most
// three bytes per unit of the value, so the caller reserves that and nothing grows.
void AppendEscaped(std::string& out, std::u16string_view value, bool spaceAsPlus) {
  const std::size_t had = out.size();
  out.resize(had + value.size() * 3);
  char* const begin = out.data() + had;
  char* bytes = begin;
  text::ForEachBestFit(
      value, [&](char ascii, char16_t) { bytes = PutEscaped(bytes, static_cast<unsigned char>(ascii), spaceAsPlus); });
  out.resize(had + static_cast<std::size_t>(bytes - begin));
}

}  // namespace

std::string BuildRequestTarget(const regSMS& record) {
  const std::u16string_view values[] = {record.Login, record.Senha, record.From, record.Telefone,
                                        record.TrimmedMessage};
  std::size_t longest = 0;
  for (std::size_t k = 0; k < std::size(values); ++k) longest += kQueryBefore[k].size() + values[k].size() * 3;
  std::string target;
  target.reserve(longest);
  for (std::size_t k = 0; k < std::size(values); ++k) {
    target.append(kQueryBefore[k]);
    AppendEscaped(target, values[k], k + 1 == std::size(values));  // only texto sends a space as "+"
  }
  return target;
}

}  // namespace gateway
