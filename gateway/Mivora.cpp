// The send operation: configuration, one GET to the gateway, and the reply turned
// into the outcome. Failures of the exchange end here with their prefix; only
// failures of the configuration reading itself travel on to SendSMS.
#include <new>

#include "gateway/Configuration.h"
#include "gateway/Endpoint.h"
#include "gateway/Failure.h"
#include "gateway/HttpClient.h"
#include "gateway/RequestUrl.h"
#include "gateway/Text.h"
#include "gateway/regSMS.h"
#include "platform/Charsets.h"

namespace gateway {
namespace {

constexpr std::u16string_view kPrefixo = u"regSMS.Mivora: ";
// A reply longer than this, once trimmed, is the gateway's acceptance (a message id).
constexpr std::size_t kMaxCodigoRecusa = 2;

}  // namespace

void regSMS::Mivora(std::u16string& retorno) {
  if (!LeConfiguracao(*this, retorno)) return;
  try {
    const Endpoint& endpoint = GatewayEndpoint();
    HttpClient client(endpoint);
    const std::u16string resposta = client.Get(BuildRequestUrl(*this, endpoint.host));
    if (Trim(resposta).size() > kMaxCodigoRecusa) {
      retorno = resposta;  // passed on exactly as received
    } else {
      ComErro = true;
      TraduzErro(resposta, retorno);
    }
  } catch (const Failure& failure) {
    ComErro = true;
    retorno = Join({kPrefixo, failure.message()});
  } catch (const std::exception& failure) {  // resources: allocation and the like
    ComErro = true;
    retorno = Join({kPrefixo, platform::DecodeLatin1(failure.what())});
  }
}

}  // namespace gateway
