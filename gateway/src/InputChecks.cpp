// The two checks on the host's input, run before anything is read or sent.
#include <algorithm>

#include "gateway/regSMS.h"
#include "text/Text.h"

namespace gateway {

bool regSMS::ValidaTelefone(std::u16string_view number, std::u16string& retorno) {
  retorno.clear();
  // Only the length counts: the gateway itself judges the digits (reply -2 / -4).
  if (number.size() == kNumberLength) {
    Telefone = number;
    return true;
  }
  retorno = u"Número do celular inválido.";
  return false;
}

bool regSMS::ValidaMensagem(std::u16string_view message, std::u16string& retorno) {
  retorno.clear();
  const std::u16string_view trimmed = text::Trim(message);
  if (trimmed.size() > kMaxMessageLength) {
    retorno = u"Mensagem extensa. Máximo de 160 caracteres.";
    return false;
  }
  // The gateway reads "+" in the query as a space.
  Mensagem = trimmed;
  std::replace(Mensagem.begin(), Mensagem.end(), u' ', u'+');
  TrimmedMessage = trimmed;
  return true;
}

}  // namespace gateway
