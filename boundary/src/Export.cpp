// The library's only export. On 32-bit Windows it is stdcall, named SendSMS at
// ordinal 1 by Mivora.def; elsewhere the platform's own convention applies.
#include <cstdint>

#include "boundary/SendSMS.h"

#if defined(_WIN32)
#define MIVORA_EXPORTED_CALL __stdcall
#define MIVORA_VISIBLE
#else
#define MIVORA_EXPORTED_CALL
#define MIVORA_VISIBLE __attribute__((visibility("default")))
#endif

extern "C" MIVORA_VISIBLE std::int32_t MIVORA_EXPORTED_CALL SendSMS(const char16_t* numero, const char16_t* mensagem,
                                                                    char16_t** retorno) {
  return boundary::SendSMS(numero, mensagem, retorno);
}
