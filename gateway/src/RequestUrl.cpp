#include "gateway/RequestUrl.h"

#include <array>

#include "text/BestFit.h"

namespace gateway {
namespace {

// The query with the five values in order; written piece by piece into one string.
constexpr std::u16string_view kScheme = u"http://";
constexpr std::u16string_view kQueryBefore[] = {u"/api/Mivora/?usuario=", u"&senha=", u"&de=", u"&para=", u"&texto="};

constexpr std::array<bool, 128> MakeEscapeTable() {
  std::array<bool, 128> table{};
  for (int byte = 0; byte <= 32; ++byte) table[byte] = true;
  table[127] = true;
  for (char reserved : {'%', '&', '=', '#', '+', '\\'}) table[static_cast<unsigned char>(reserved)] = true;
  // Tried through nginx, Apache, lighttpd, node and Python in front of PHP and node:
  // every other printable character arrives exactly as it is, but lighttpd with the
  // URL normalisation Debian enables answers 404 to a second "?" in the URL.
  table[static_cast<unsigned char>('?')] = true;
  return table;
}
constexpr std::array<bool, 128> kNeedsEscape = MakeEscapeTable();

// Writes one byte of the value, escaped, at out; returns the end of what it wrote.
char16_t* PutEscaped(char16_t* out, unsigned char byte, bool spaceAsPlus) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  if (!kNeedsEscape[byte & 0x7F]) {
    *out = byte;
    return out + 1;
  }
  if (spaceAsPlus && byte == ' ') {
    *out = u'+';
    return out + 1;
  }
  out[0] = u'%';
  out[1] = kHex[byte >> 4];
  out[2] = kHex[byte & 0x0F];
  return out + 3;
}

// Appends the escaped value: each character reduced to ASCII, then escaped. At most
// three units per unit of the value, so the caller reserves that and nothing grows.
void AppendEscaped(std::u16string& out, std::u16string_view value, bool spaceAsPlus) {
  const std::size_t had = out.size();
  out.resize(had + value.size() * 3);
  char16_t* const begin = out.data() + had;
  char16_t* units = begin;
  text::ForEachBestFit(
      value, [&](char ascii, char16_t) { units = PutEscaped(units, static_cast<unsigned char>(ascii), spaceAsPlus); });
  out.resize(had + static_cast<std::size_t>(units - begin));
}

std::u16string Escape(std::u16string_view value, bool spaceAsPlus) {
  std::u16string escaped;
  AppendEscaped(escaped, value, spaceAsPlus);
  return escaped;
}

}  // namespace

std::u16string EscapeQueryValue(std::u16string_view value) { return Escape(value, false); }

std::u16string EscapeMessageValue(std::u16string_view text) { return Escape(text, true); }

std::u16string BuildRequestUrl(const regSMS& registro, std::u16string_view host) {
  const std::u16string_view values[] = {registro.Login, registro.Senha, registro.From, registro.Telefone,
                                        registro.MensagemOriginal};
  std::size_t longest = kScheme.size() + host.size();
  for (std::size_t k = 0; k < std::size(values); ++k) longest += kQueryBefore[k].size() + values[k].size() * 3;
  std::u16string url;
  url.reserve(longest);
  url.append(kScheme).append(host);
  for (std::size_t k = 0; k < std::size(values); ++k) {
    url.append(kQueryBefore[k]);
    AppendEscaped(url, values[k], k + 1 == std::size(values));  // only texto sends a space as "+"
  }
  return url;
}

}  // namespace gateway
