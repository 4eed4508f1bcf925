#pragma once
// The time every wait of the library is measured from: the system's monotonic
// counter (QueryPerformanceCounter on Windows, CLOCK_MONOTONIC elsewhere), on the
// clock of platform::Deadline. The C++ runtime Mivora.dll links reads the wall clock
// for std::chrono::steady_clock::now(), which jumps when the PC's time is set and
// moves in steps of up to 16 ms; the library's own code calls this instead.
#include <chrono>

namespace platform {

std::chrono::steady_clock::time_point Now() noexcept;

}  // namespace platform
