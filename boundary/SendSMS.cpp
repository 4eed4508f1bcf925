/*
 * Validates the number and then the message, runs regSMS::Mivora, and turns the outcome into 0 or
 * 1 plus a text. Executa does these steps; a failed check returns 0 at once with the text the
 * check wrote. SendSMS wraps it so that an exception becomes a prefixed error text, and
 * AssignRetorno then stores the text for the host.
 */
#include "boundary/SendSMS.h"

#include <exception>
#include <string>

#include "boundary/HostString.h"
#include "boundary/OutcomeTexts.h"
#include "gateway/Failure.h"
#include "gateway/Text.h"
#include "gateway/regSMS.h"
#include "platform/Charsets.h"

namespace boundary {
namespace {

constexpr std::u16string_view kPrefixo = u"Mivora.dll erro: ";

// Steps of one call; the checks write what the host's Retorno receives.
std::int32_t Executa(const HeldInput& numero, const HeldInput& mensagem, std::u16string& retorno) {
  gateway::regSMS registro;
  if (!registro.ValidaTelefone(numero.Text(), retorno)) return 0;
  if (!registro.ValidaMensagem(mensagem.Text(), retorno)) return 0;
  std::u16string saida;
  registro.Mivora(saida);
  retorno = std::move(saida);
  return registro.ComErro ? 0 : 1;
}

}  // namespace

std::int32_t SendSMS(const char16_t* numero, const char16_t* mensagem, char16_t** retorno) noexcept {
  // Held outside the try blocks, so the inputs are released only after AssignRetorno, even if
  // Retorno's old value is also an input.
  const HeldInput numeroRecebido(numero);
  const HeldInput mensagemRecebida(mensagem);
  try {
    std::u16string texto;
    std::int32_t resultado;
    try {
      resultado = Executa(numeroRecebido, mensagemRecebida, texto);
    } catch (const gateway::Failure& failure) {
      resultado = 0;
      texto = gateway::Join({kPrefixo, failure.message()});
    } catch (const std::exception& failure) {
      resultado = 0;
      texto = gateway::Join({kPrefixo, platform::DecodeLatin1(failure.what())});
    } catch (...) {
      resultado = 0;
      texto = gateway::Join({kPrefixo, u"falha desconhecida."});
    }
    AssignRetorno(retorno, texto);
    return resultado;
  } catch (...) {
    // Not even the outcome text could be made (out of memory): Retorno keeps its value.
    return 0;
  }
}

}  // namespace boundary
