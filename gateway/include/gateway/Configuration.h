#pragma once
// Reads the account from "Mivora.ini" in the current working directory into the
// record. Returns false when the configuration ended the send: ComErro is then set
// and the reason is in the outcome slot. Failures of the reading itself propagate.
#include <string>

#include "gateway/regSMS.h"

namespace gateway {

bool LeConfiguracao(regSMS& registro, std::u16string& retorno);

}  // namespace gateway
