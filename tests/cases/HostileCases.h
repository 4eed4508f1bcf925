#pragma once
// Broken and hostile gateways, one table for every build: each native and Wine
// harness (see cases/Harness.h) runs the same cases through its own way of calling
// SendSMS. Every case must end in bounded time with its outcome text, memory must
// stay bounded, and the host must carry on with a normal call.
#include <cstddef>

#include "cases/Harness.h"

namespace cases {

// Where the outcome of a reset differs by platform: Linux reports a reset peer;
// Wine's sockets report the same event as a graceful close mostly, but as a reset
// now and then (seen on a busy machine): by when it comes, so there either counts.
enum class ResetSeenAs { kReset, kResetOrGracefulClose };

// Peak memory is that of the harness (Harness::PeakMemory), checked where it is measured.
void CheckHostileGateways(Harness& harness, ResetSeenAs reset);

// Peak memory may grow by at most this much over the whole table: a reply is held
// whole, but never more than the client's body limit of 1 MiB (2 MiB as UTF-16).
inline constexpr std::size_t kMaxPeakGrowthBytes = 32u << 20;

}  // namespace cases
