// The library's only export, defined against the declaration hosts compile with
// (include/mivora.h): a parameter or convention that differs fails to compile. On
// 32-bit Windows it is stdcall, named SendSMS at ordinal 1 by Mivora.def;
// elsewhere the platform's own convention applies.
#include <type_traits>

#include "boundary/SendSMS.h"
#include "mivora.h"

static_assert(std::is_same_v<mivora_char, char16_t>);
static_assert(std::is_same_v<decltype(&SendSMS), mivora_send_fn>);

int32_t MIVORA_CALL SendSMS(const mivora_char* number, const mivora_char* message, mivora_char** retorno) {
  return boundary::SendSMS(number, message, retorno);
}
