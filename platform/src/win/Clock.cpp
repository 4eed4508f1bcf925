#include "platform/Clock.h"

#include <windows.h>

namespace platform {

// The counter the POSIX threads runtime of the tools and tests reads for
// std::chrono::steady_clock too, so deadlines made there compare with this time.
// Both calls always succeed from Windows XP on; the frequency is fixed at boot.
std::chrono::steady_clock::time_point Now() noexcept {
  LARGE_INTEGER count;
  LARGE_INTEGER frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  // Whole seconds and the rest apart, so that the product cannot overflow.
  constexpr long long kNanosecondsPerSecond = 1'000'000'000;
  const long long seconds = count.QuadPart / frequency.QuadPart;
  const long long rest = count.QuadPart % frequency.QuadPart;
  const std::chrono::nanoseconds since(seconds * kNanosecondsPerSecond +
                                       rest * kNanosecondsPerSecond / frequency.QuadPart);
  return std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(since));
}

}  // namespace platform
