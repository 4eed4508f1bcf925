#pragma once
/* ConstantTextFromC.c: a constant host text made by the C compiler (C11). */
#include "mivora.h"

#ifdef __cplusplus
extern "C" {
#endif

const mivora_char* ConstantNumberFromC(void);

#ifdef __cplusplus
}
#endif
