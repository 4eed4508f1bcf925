#include "gateway/Configuration.h"

namespace gateway {

// Placeholder until the INI reader lands.
bool LeConfiguracao(regSMS& registro, std::u16string& retorno) {
  registro.ComErro = true;
  retorno = u"Arquivo Mivora.ini não existe.";
  return false;
}

}  // namespace gateway
