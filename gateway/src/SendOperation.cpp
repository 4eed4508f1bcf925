// The send operation: configuration, one GET to the gateway, and the reply turned
// into the outcome. Failures of the exchange end here with their prefix; only
// failures of the configuration reading itself travel on to SendSMS.
#include <exception>

#include "ReplyCodes.h"
#include "gateway/Configuration.h"
#include "gateway/RequestTarget.h"
#include "gateway/regSMS.h"
#include "http/Failure.h"
#include "http/HttpClient.h"
#include "text/Charsets.h"
#include "text/Text.h"

namespace gateway {
namespace {

constexpr std::u16string_view kExchangePrefix = u"regSMS.Mivora: ";

}  // namespace

void regSMS::Mivora(std::u16string& retorno) {
  if (!LeConfiguracao(*this, retorno)) return;
  try {
    http::HttpClient client(Gateway);
    std::u16string reply = client.Get(BuildRequestTarget(*this));
    if (IsAcceptance(reply)) {
      retorno = std::move(reply);  // passed on exactly as received
    } else {
      ComErro = true;
      TraduzErro(reply, retorno);
    }
  } catch (const http::Failure& failure) {
    ComErro = true;
    retorno = text::Join({kExchangePrefix, failure.message()});
  } catch (const std::exception& failure) {  // resources: allocation and the like
    ComErro = true;
    retorno = text::Join({kExchangePrefix, text::DecodeLatin1(failure.what())});
  }
}

}  // namespace gateway
