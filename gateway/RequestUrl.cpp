/*
 * Makes the URL of one send by joining the scheme and host to a path template filled from the
 * record's fields.
 */
#include "gateway/RequestUrl.h"

#include "gateway/Text.h"

namespace gateway {

// Placeholder until the request builder lands.
std::u16string EscapeQueryValue(std::u16string_view value) { return std::u16string(value); }

std::u16string BuildRequestUrl(const regSMS& registro, std::u16string_view host) {
  // The values stand in the order of the %s marks; a new parameter must take the same position in
  // both.
  return Join({u"http://", host,
               FillTemplate(u"/api/Mivora/?usuario=%s&senha=%s&de=%s&para=%s&texto=%s",
                            {EscapeQueryValue(registro.Login), EscapeQueryValue(registro.Senha),
                             EscapeQueryValue(registro.From), EscapeQueryValue(registro.Telefone),
                             EscapeQueryValue(registro.Mensagem)})});
}

}  // namespace gateway
