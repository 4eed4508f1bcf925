/* A constant text declared inside a C function, as a C host writes it: static, so
 * it outlives the call that returns it. */
#include "ConstantTextFromC.h"

const mivora_char* ConstantNumberFromC(void) {
  MIVORA_CONSTANT_TEXT(number, u"1198765432");
  return number;
}
