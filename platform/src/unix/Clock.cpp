#include "platform/Clock.h"

namespace platform {

// libstdc++ reads CLOCK_MONOTONIC here.
std::chrono::steady_clock::time_point Now() noexcept { return std::chrono::steady_clock::now(); }

}  // namespace platform
