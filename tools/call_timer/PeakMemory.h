#pragma once
// The peak memory of this process so far: the peak working set on Windows, the
// peak resident set elsewhere.
#include <cstddef>

namespace call_timer {

std::size_t PeakMemoryBytes();

}  // namespace call_timer
