// The gateway refuses a message with a short negative code; each known code has its message.
#include <string_view>

#include "gateway/regSMS.h"

namespace gateway {
namespace {

struct ReplyCode {
  std::u16string_view reply;
  std::u16string_view message;
};

constexpr ReplyCode kReplyCodes[] = {
    {u"-2", u"Formato de número móvel de destinatário inválido."},
    {u"-3", u"Texto da mensagem está vazio."},
    {u"-4", u"Número móvel inválido ou não suportado pelo sistema."},
    {u"-5", u"Sistema indisponível tente novamente mais tarde."},
    {u"-7", u"Crédito insuficiente para realizar o envio."},
    {u"-8", u"Usuário ou senha inválidos."},
    {u"-9", u"Data ou hora de agendamento inválidos."},
};

}  // namespace

void regSMS::TraduzErro(std::u16string_view reply, std::u16string& retorno) const {
  retorno = u"Erro inesperado";
  // The reply is compared as received: a code with blanks or a line break around it is unexpected.
  for (const auto& code : kReplyCodes) {
    if (reply == code.reply) {
      retorno = code.message;
      return;
    }
  }
}

}  // namespace gateway
