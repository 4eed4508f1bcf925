#pragma once
// What sendsms --selftest expects Mivora.dll to answer for each scenario of the
// gateway simulator: the one place these expectations live.
#include <cstdint>
#include <string_view>

namespace sendsms {

struct ExpectedOutcome {
  std::string_view scenario;  // the simulator's name for it
  std::int32_t result;        // what SendSMS returns: 1 sent, 0 not
  std::u16string_view text;   // Retorno exactly; empty: the message id the simulator sent
  // Where Wine is known to answer otherwise than Windows (and Linux): what Wine
  // gives, and why. Empty elsewhere.
  std::u16string_view wineText;
  std::u16string_view wineWhy;
};

// nullptr for a scenario the self-test has no expectation for (a failed row).
const ExpectedOutcome* ExpectedFor(std::string_view scenario);

// The outcomes that are not a scenario of the simulator.
inline constexpr std::u16string_view kRefused = u"regSMS.Mivora: Socket Error # 10061\r\nConnection refused.";
inline constexpr std::u16string_view kPlainHttp = u"regSMS.Mivora: TLS: the server answered in plain HTTP.";
inline constexpr std::u16string_view kNoIniFile = u"Arquivo Mivora.ini não existe.";

}  // namespace sendsms
