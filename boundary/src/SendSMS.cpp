#include "boundary/SendSMS.h"

#include <exception>
#include <string>

#include "boundary/HostString.h"
#include "boundary/OutcomeTexts.h"
#include "gateway/regSMS.h"
#include "http/Failure.h"
#include "text/Charsets.h"
#include "text/Text.h"

namespace boundary {
namespace {

constexpr std::u16string_view kCallPrefix = u"Mivora.dll erro: ";

// Steps of one call; the checks write what the host's Retorno receives.
std::int32_t RunCall(const HeldInput& number, const HeldInput& message, std::u16string& retorno) {
  gateway::regSMS record;
  if (!record.ValidaTelefone(number.Units(), retorno)) return 0;
  if (!record.ValidaMensagem(message.Units(), retorno)) return 0;
  std::u16string outcome;
  record.Mivora(outcome);
  retorno = std::move(outcome);
  return record.ComErro ? 0 : 1;
}

}  // namespace

std::int32_t SendSMS(const char16_t* number, const char16_t* message, char16_t** retorno) noexcept {
  const HeldInput heldNumber(number);
  const HeldInput heldMessage(message);
  try {
    std::u16string outcome;
    std::int32_t result;
    try {
      result = RunCall(heldNumber, heldMessage, outcome);
    } catch (const http::Failure& failure) {
      result = 0;
      outcome = text::Join({kCallPrefix, failure.message()});
    } catch (const std::exception& failure) {
      result = 0;
      outcome = text::Join({kCallPrefix, text::DecodeLatin1(failure.what())});
    } catch (...) {
      result = 0;
      outcome = text::Join({kCallPrefix, u"falha desconhecida."});
    }
    AssignRetorno(retorno, outcome);
    return result;
  } catch (...) {
    // Not even the outcome text could be made (out of memory): Retorno keeps its value.
    return 0;
  }
}

}  // namespace boundary
