#pragma once
// How the gateway's reply body reads: a message id (the acceptance) or a refusal
// code, which regSMS::TraduzErro turns into its message (ReplyCodes.cpp holds both
// the codes and this rule).
#include <string_view>

namespace gateway {

// True when the reply is the gateway's acceptance: longer, once trimmed, than any
// refusal code.
bool IsAcceptance(std::u16string_view reply);

}  // namespace gateway
