// The gateway refuses a message with a short negative code; each known code has its
// message. Anything longer, once trimmed, than the longest refusal code is the
// gateway's acceptance: a message id, handed to the host as received.
#include "ReplyCodes.h"

#include <string_view>

#include "gateway/regSMS.h"
#include "text/Text.h"

namespace gateway {
namespace {

// The units of the longest refusal code; a reply longer than this is an acceptance.
constexpr std::size_t kLongestRefusalCode = 2;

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

constexpr bool EveryCodeIsARefusal() {
  for (const auto& code : kReplyCodes) {
    if (code.reply.size() > kLongestRefusalCode) return false;
  }
  return true;
}
static_assert(EveryCodeIsARefusal(), "a longer code would read as an acceptance: raise kLongestRefusalCode");

}  // namespace

bool IsAcceptance(std::u16string_view reply) { return text::Trim(reply).size() > kLongestRefusalCode; }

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
