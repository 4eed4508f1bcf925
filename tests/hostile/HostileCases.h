#pragma once
// Broken and hostile gateways, one table for every build: each native and Wine
// harness (see fake_gateway/SendCases.h) runs the same cases through its own way
// of calling SendSMS. Every case must end in bounded time with its outcome text,
// memory must stay bounded, and the host must carry on with a normal call.
#include <cstddef>
#include <functional>

#include "fake_gateway/SendCases.h"

namespace hostile {

// Where the outcome of a reset differs by platform: Linux reports a reset peer,
// Wine's sockets report the same event as a graceful close.
enum class ResetSeenAs { kReset, kGracefulClose };

// peakMemoryBytes: the process's peak resident memory so far, or 0 where it is not
// measured (sanitized builds keep freed memory in quarantine).
void CheckHostileGateways(send_cases::Harness& harness, ResetSeenAs reset,
                          const std::function<std::size_t()>& peakMemoryBytes);

// Peak memory may grow by at most this much over the whole table: a reply is held
// whole, but never more than the client's body limit of 1 MiB (2 MiB as UTF-16).
inline constexpr std::size_t kMaxPeakGrowthBytes = 32u << 20;

}  // namespace hostile
