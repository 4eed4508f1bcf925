#include "gateway/RequestUrl.h"

#include "text/BestFit.h"
#include "text/Text.h"

namespace gateway {
namespace {

constexpr std::u16string_view kPathAndQuery = u"/api/Mivora/?usuario=%s&senha=%s&de=%s&para=%s&texto=%s";

bool NeedsEscape(unsigned char byte) {
  if (byte <= 32 || byte == 127) return true;
  for (char reserved : {'%', '&', '=', '#', '+', '\\'}) {
    if (byte == static_cast<unsigned char>(reserved)) return true;
  }
  return false;
}

std::u16string Escape(std::u16string_view value, bool spaceAsPlus) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  const std::string ascii = text::BestFitToAscii(value);
  std::u16string escaped;
  escaped.reserve(ascii.size() * 3);
  for (const char c : ascii) {
    const auto byte = static_cast<unsigned char>(c);
    if (spaceAsPlus && byte == ' ') {
      escaped.push_back(u'+');
    } else if (NeedsEscape(byte)) {
      escaped.push_back(u'%');
      escaped.push_back(kHex[byte >> 4]);
      escaped.push_back(kHex[byte & 0x0F]);
    } else {
      escaped.push_back(byte);
    }
  }
  return escaped;
}

}  // namespace

std::u16string EscapeQueryValue(std::u16string_view value) { return Escape(value, false); }

std::u16string EscapeMessageValue(std::u16string_view text) { return Escape(text, true); }

std::u16string BuildRequestUrl(const regSMS& registro, std::u16string_view host) {
  return text::Join({u"http://", host,
                     text::FillTemplate(kPathAndQuery, {EscapeQueryValue(registro.Login), EscapeQueryValue(registro.Senha),
                                            EscapeQueryValue(registro.From), EscapeQueryValue(registro.Telefone),
                                            EscapeMessageValue(registro.MensagemOriginal)})});
}

}  // namespace gateway
