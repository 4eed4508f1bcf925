#pragma once
// Many calls in one host process, the same for every build: concurrent callers
// each get their own outcome, and a long run of calls reusing one Retorno keeps the
// process's memory flat.
#include "cases/Harness.h"

namespace cases {

// `threads` callers, each with its own number and Retorno, make `calls` calls at
// once against a gateway that answers every request with its own query: every
// outcome must name its own call, and the gateway must see every request.
void CheckConcurrentCallers(Harness& harness, int threads, int calls);

// One caller makes `calls` calls reusing its Retorno; memory after a tenth of
// them and at the end may differ by at most kMaxLoadGrowthBytes. Skipped where
// the harness measures no memory.
void CheckMemoryStaysFlat(Harness& harness, int calls);

// Generous: a leak of even a few bytes per call would be a multiple of this.
inline constexpr std::size_t kMaxLoadGrowthBytes = 4u << 20;

}  // namespace cases
