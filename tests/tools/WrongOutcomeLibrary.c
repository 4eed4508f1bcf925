/* A library that answers every call with the same acceptance, without a gateway:
   what sendsms --selftest must report as failed rows, with exit status 1. */
#include "mivora.h"

/* "100001" with its header, a constant (reference count -1) that nobody frees. */
static struct {
  mivora_header header;
  mivora_char units[7];
} accepted = {{1200, 2, -1, 6}, {u'1', u'0', u'0', u'0', u'0', u'1', 0}};

MIVORA_API int32_t MIVORA_CALL SendSMS(const mivora_char* number, const mivora_char* message, mivora_char** retorno) {
  (void)number;
  (void)message;
  *retorno = accepted.units;
  return 1;
}
