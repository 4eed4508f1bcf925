#pragma once
// The send cases every build checks through its own way of calling SendSMS: the
// native tests on the static library, the Wine tests on the real Mivora.dll.
#include "cases/Harness.h"

namespace cases {

// The exact request head of a normal call and of the texts that need escaping or
// reduction to ASCII.
void CheckRequests(Harness& harness);
// Each kind of gateway reply and the outcome it gives.
void CheckReplies(Harness& harness);
// Broken exchanges that end at once: refused, closed early, reset, over-long lines,
// caps, endless bodies and heads.
void CheckBrokenExchanges(Harness& harness);
// A connection reset by the gateway. Not for Wine: Wine 8 reports a reset peer to
// the program as a reset or as a graceful close, by when the reset comes (see
// ResetSeenAs in HostileCases.h).
void CheckReset(Harness& harness);
// Waits that run out: a gateway that never answers or drips, a connect that hangs.
// Each takes one short timeout set through [CONEXAO] in its Mivora.ini.
void CheckTimeouts(Harness& harness);

}  // namespace cases
