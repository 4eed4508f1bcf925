#pragma once
// The send cases every build checks through its own way of calling SendSMS: the
// native tests on the static library, the Wine tests on the real Mivora.dll. Each
// side supplies a Harness; the cases, the scripted replies and the expected bytes
// and texts are the same for both.
#include <cstdint>
#include <string>
#include <string_view>

#include "fake_gateway/ScriptedGateway.h"

namespace send_cases {

struct Outcome {
  std::int32_t result = -1;
  std::u16string text;
};

class Harness {
 public:
  virtual ~Harness() = default;
  virtual fake_gateway::ScriptedGateway& Gateway() = 0;
  // Writes Mivora.ini into the working directory of the calls.
  virtual void WriteIni(std::string_view bytes) = 0;
  virtual Outcome Send(std::u16string_view number, std::u16string_view message) = 0;
};

// The exact request head of a normal call and of the texts that need escaping or
// reduction to ASCII.
void CheckRequests(Harness& harness);
// Each kind of gateway reply and the outcome it gives.
void CheckReplies(Harness& harness);
// Broken exchanges that end at once: refused, closed early, reset, over-long lines,
// caps, endless bodies and heads.
void CheckBrokenExchanges(Harness& harness);
// A connection reset by the gateway. Not for Wine: Wine 8 reports a reset peer to
// the program as a graceful close, whichever way the program waits for data.
void CheckReset(Harness& harness);
// Waits that run out: a gateway that never answers or drips, a connect that hangs.
// Each takes one timeout of the test build.
void CheckTimeouts(Harness& harness);

}  // namespace send_cases
