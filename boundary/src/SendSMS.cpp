#include "boundary/SendSMS.h"

#include <exception>
#include <string>

#include "boundary/HostString.h"
#include "boundary/OutcomeTexts.h"
#include "gateway/regSMS.h"
#include "text/Charsets.h"
#include "text/Text.h"

namespace boundary {
namespace {

constexpr std::u16string_view kCallPrefix = u"Mivora.dll erro: ";

// The steps of one call in order, each writing the outcome the host receives: a
// check that refuses ends the call, and after the send its verdict is ComErro.
bool RunCall(const HeldInput& number, const HeldInput& message, std::u16string& outcome) {
  gateway::regSMS record;
  if (!record.ValidaTelefone(number.Units(), outcome)) return false;
  if (!record.ValidaMensagem(message.Units(), outcome)) return false;
  record.Mivora(outcome);
  return !record.ComErro;
}

}  // namespace

std::int32_t SendSMS(const char16_t* number, const char16_t* message, char16_t** retorno) noexcept {
  const HeldInput heldNumber(number);
  const HeldInput heldMessage(message);
  try {
    std::u16string outcome;
    bool sent = false;
    try {
      sent = RunCall(heldNumber, heldMessage, outcome);
    } catch (const std::exception& failure) {  // what the send does not catch itself: resources and the like
      outcome = text::Join({kCallPrefix, text::DecodeLatin1(failure.what())});
    } catch (...) {
      outcome = text::Join({kCallPrefix, u"falha desconhecida."});
    }
    AssignRetorno(retorno, outcome);
    return sent ? 1 : 0;
  } catch (...) {
    // Not even the outcome text could be made (out of memory): Retorno keeps its value.
    return 0;
  }
}

}  // namespace boundary
